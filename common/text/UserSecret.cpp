/*
 * Encrypts secrets with libsodium's secretbox and a per-user key file, and turns them back into
 * text. Both directions get the key from loadKey, which creates the file when there is none, and
 * wipe it from memory straight after use. The stored text carries what decryption needs besides
 * the key: a prefix, then Base64 of nonce, authentication tag and ciphertext. Losing or replacing
 * the key file therefore makes the texts encrypted with it unreadable.
 */
#include "common/text/UserSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <vector>

#include "common/xml/Base64.h"

namespace kv::text {

namespace {

constexpr char kPrefix[] = "~1:";
using Key = std::vector<unsigned char>;

QString configDir()
{
    const QByteArray home = qgetenv("KESTRAVA_HOME");
    if (!home.isEmpty()) return QString::fromLocal8Bit(home) + "/config";
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Kestrava";
}

bool readKey(int fd, Key& key)
{
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read below. It must be a regular file owned by the effective user.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    // Only the owner may read the key; tighten a file that others could read.
    if ((st.st_mode & 077) != 0 && fchmod(fd, S_IRUSR | S_IWUSR) != 0) return false;
    key.assign(crypto_secretbox_KEYBYTES, 0);
    size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = read(fd, key.data() + got, key.size() - got);
        // read may return less than asked, hence the loop; 0 means the file is shorter than a key,
        // which is then refused.
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

// The user's key, made on first use. False when it can be neither read nor made.
bool loadKey(Key& key)
{
    if (sodium_init() < 0) return false;
    const QString dir = configDir();
    if (!QDir().mkpath(dir)) return false;
    const QByteArray path = QFile::encodeName(dir + "/secret.key");
    int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool ok = readKey(fd, key);
        close(fd);
        return ok;
    }
    // O_EXCL lets only one process create the file, so two first runs cannot overwrite each
    // other's key.
    fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Another process made it in between: read theirs.
        fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool ok = readKey(fd, key);
        close(fd);
        return ok;
    }
    key.assign(crypto_secretbox_KEYBYTES, 0);
    randombytes_buf(key.data(), key.size());
    const bool ok = write(fd, key.data(), key.size()) == ssize_t(key.size()) && fsync(fd) == 0;
    close(fd);
    // A partly written key must not stay, or later calls would find the file and fail in readKey.
    if (!ok) unlink(path.constData());
    return ok;
}

}  // namespace

QString userSecretKeyPath()
{
    return configDir() + "/secret.key";
}

bool isProtectedUserSecret(const QString& stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

QString protectUserSecret(const QString& secret)
{
    if (secret.isEmpty()) return {};
    Key key;
    if (!loadKey(key)) {
        std::fprintf(stderr, "The key file %s cannot be read or made; the secret is not stored.\n",
                     qPrintable(userSecretKeyPath()));
        return {};
    }
    const QByteArray plain = secret.toUtf8();
    // A 5-byte secret takes 24 bytes of nonce, 16 of tag and 5 of ciphertext, 45 in all. The nonce
    // is drawn anew for each call, so equal secrets give different texts.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + size_t(plain.size()));
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          size_t(plain.size()), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return QLatin1String(kPrefix) + QString::fromStdString(kv::xml::base64Encode(box.data(), box.size()));
}

std::optional<QString> unprotectUserSecret(const QString& stored)
{
    if (!isProtectedUserSecret(stored)) return stored;
    // sizeof counts the closing NUL, so 4 - 1 = 3 characters are cut off.
    const std::string text = stored.mid(int(sizeof kPrefix) - 1).toStdString();
    if (!kv::xml::isValidBase64(text)) return std::nullopt;
    const std::vector<uint8_t> box = kv::xml::base64Decode(text);
    // Without this test the unsigned subtractions below would wrap around to huge sizes.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    Key key;
    if (!loadKey(key)) return std::nullopt;
    const size_t cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(cipherSize - crypto_secretbox_MACBYTES);
    const int rc = crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES, cipherSize,
                                              box.data(), key.data());
    sodium_memzero(key.data(), key.size());
    // Non-zero means the tag did not match: a different key or changed bytes.
    if (rc != 0) return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size()));
}

}  // namespace kv::text
