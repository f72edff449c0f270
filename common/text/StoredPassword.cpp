/*
 * Turns passwords into salted Argon2id hashes, checks passwords against them and reads the older
 * reversible form. The prefix of a stored text decides which form it is. takeOverStoredPassword
 * joins the two sides by decoding a reversible text and hashing the result.
 */
#include "common/text/StoredPassword.h"

#include <sodium.h>

#include <QByteArray>

#include "common/xml/Base64.h"
#include "platform/com/ComError.h"

namespace {

constexpr char kProtectedPrefix[] = "$argon2id$";

void ensureSodium()
{
    // A local static runs sodium_init once, even with several threads; a failure is remembered and
    // raises on each call.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw kv::com::ComError(E_FAIL, IID_NULL, "The cryptography library could not be initialised.");
}

// The password as the bytes that are hashed: UTF-16, low byte first.
QByteArray utf16Bytes(const QString& text)
{
    // The byte order is fixed by hand and not taken from the machine. Changing it would make every
    // existing hash fail to match.
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// The reversible form exchanges the first and the last character of every
// complete group of three; the exchange is its own inverse.
std::string exchangeGroups(std::string text)
{
    // "abcdef" becomes "cbafed"; an incomplete group at the end stays as it is, so "abcd" becomes
    // "cbad".
    for (size_t i = 0; i + 3 <= text.size(); i += 3) std::swap(text[i], text[i + 2]);
    return text;
}

}  // namespace

QString EncodeStoredPassword(const QString& password)
{
    if (password.isEmpty()) return {};
    ensureSodium();
    const QByteArray bytes = utf16Bytes(password);
    char out[crypto_pwhash_STRBYTES];
    // The text includes a random salt and the limits used, so hashing one password twice gives
    // different texts; compare with CheckStoredPassword, not by equality.
    if (crypto_pwhash_str_alg(out, bytes.constData(), size_t(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw kv::com::ComError(E_OUTOFMEMORY, IID_NULL, "There is not enough memory to protect the password.");
    return QString::fromLatin1(out);
}

QString DecodeStoredPassword(const QString& stored)
{
    if (stored.isEmpty() || kv::text::isProtectedPassword(stored)) return stored;
    const std::string base64 = exchangeGroups(stored.toStdString());
    const std::vector<uint8_t> bytes = kv::xml::base64Decode(base64);
    QString password;
    // Takes two bytes per character, low byte first: 41 00 is "A". An odd last byte is ignored,
    // and a zero unit ends the password.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        password.append(QChar(unit));
    }
    return password;
}

bool CheckStoredPassword(const QString& password, const QString& lock)
{
    if (!kv::text::isProtectedPassword(lock)) return false;
    ensureSodium();
    const QByteArray hash = lock.toLatin1();
    const QByteArray bytes = utf16Bytes(password);
    // Salt and limits are read from the hash itself, so locks made with other limits still verify.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

namespace kv::text {

bool isProtectedPassword(const QString& stored)
{
    // The size must leave room for the terminating zero within crypto_pwhash_STRBYTES.
    return stored.startsWith(QLatin1String(kProtectedPrefix)) && stored.size() < crypto_pwhash_STRBYTES;
}

QString takeOverStoredPassword(const QString& stored)
{
    // Without this test a protected text would pass through the decoder unchanged and be hashed a
    // second time, and its password would no longer match.
    if (stored.isEmpty() || isProtectedPassword(stored)) return stored;
    return EncodeStoredPassword(DecodeStoredPassword(stored));
}

}  // namespace kv::text
