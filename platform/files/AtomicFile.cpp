/*
 * Bytes go to a hidden file with a random name in the target's folder, which takes the target's
 * name at the end. The steps run in the order open, write, then commit or commitNew; the first
 * error is stored in the object and makes the later steps return false, so a caller can chain them
 * and ask for the reason once. Failed commits and the destructor both end in cancel. One
 * process-wide fault, set by ScopedWriteFault, is consulted at creating, writing and syncing.
 */
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::files {

namespace {

struct Fault {
    ScopedWriteFault::At at;
    // The size the file may reach before writes fail; only the Write check reads it.
    long long budget;
    int error;
    QString onlyTarget;
};
// There is one slot for the whole process: a second ScopedWriteFault replaces the first one's
// fault, and the end of either empties the slot.
std::atomic<const Fault*> g_fault{nullptr};

const Fault* faultAt(ScopedWriteFault::At at, const QString& target)
{
    const Fault* f = g_fault.load();
    if (!f || f->at != at) return nullptr;
    // Absolute paths are compared without following links, while open has already turned target_
    // into the file a link names, so onlyTarget has to name that file itself.
    return f->onlyTarget.isEmpty() || QFileInfo(f->onlyTarget).absoluteFilePath() == QFileInfo(target).absoluteFilePath()
               ? f
               : nullptr;
}

QString temporaryNameBeside(const QString& target)
{
    const QFileInfo info(target);
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    // The same folder means the same file system, without which the rename could not work. For
    // "/a/b.txt" the name is "/a/.b.txt." and a random number in base 36.
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + suffix);
}

}  // namespace

AtomicFile::AtomicFile(const QString& target) : target_(target) {}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::fail(int error)
{
    if (error_ == 0) {
        // failed() tests for a nonzero error_, so a failure that came with 0 is kept as EIO. Later
        // errors do not replace the first.
        error_ = error ? error : EIO;
        errorText_ = qt_error_string(error_);
    }
    return false;
}

bool AtomicFile::open()
{
    if (fd_ >= 0) return true;
    if (failed()) return false;
    if (target_.isEmpty()) return fail(ENOENT);
    // A link is kept and the file it names is replaced.
    const QFileInfo info(target_);
    // A link whose file is missing has no canonical path, so the target is taken from the link
    // itself and the file gets created there.
    if (info.isSymLink()) target_ = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QByteArray native = QFile::encodeName(target_);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        // A file the user may not change stays as it is, even where its folder is writable.
        if (::access(native.constData(), W_OK) != 0) return fail(errno);
        targetMode_ = st.st_mode & 07777;
        hasTargetMode_ = true;
    }
    if (const Fault* f = faultAt(ScopedWriteFault::At::Create, target_)) return fail(f->error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = temporaryNameBeside(target_);
        // 0666 lets the user's umask decide a new file's permissions, as for any new file.
        fd_ = ::open(QFile::encodeName(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        // O_EXCL refuses a name already in use; only that error is worth another random name.
        if (errno != EEXIST) break;
    }
    const int error = errno;
    // No file was made under this name, so cancel must not find it and unlink someone else's.
    temporary_.clear();
    return fail(error);
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (failed()) return false;
    if (fd_ < 0) return fail(EBADF);
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        size_t chunk = size_t(left);
        const Fault* fault = faultAt(ScopedWriteFault::At::Write, target_);
        if (fault) {
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);
            // With a budget of 10 and 8 bytes in the file, a 5-byte write is cut to 2; the next
            // round has no room left and fails.
            const long long room = fault->budget - static_cast<long long>(at);
            if (room <= 0) return fail(fault->error);
            chunk = std::min<size_t>(chunk, size_t(room));
        }
        const ssize_t n = ::write(fd_, p, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(EIO);
        // The system may take fewer bytes than asked, so the loop goes on with the rest.
        p += n;
        left -= n;
    }
    return true;
}

bool AtomicFile::commit() { return finish(true); }

bool AtomicFile::commitNew() { return finish(false); }

bool AtomicFile::finish(bool replace)
{
    if (fd_ < 0 && !failed()) fail(EBADF);
    if (failed()) {
        cancel();
        return false;
    }
    // The sync is where a disk that accepted the bytes into its cache says it cannot keep them.
    bool ok = ::fsync(fd_) == 0 || fail(errno);
    if (ok)
        if (const Fault* f = faultAt(ScopedWriteFault::At::Sync, target_)) ok = fail(f->error);
    // The old permissions are set before the rename, so the target's name never shows the new
    // content with other ones.
    if (ok && hasTargetMode_ && ::fchmod(fd_, targetMode_) != 0) ok = fail(errno);
    if (::close(fd_) != 0 && ok) ok = fail(errno);
    // The descriptor is given up even when close failed; cancel would otherwise close it a second
    // time.
    fd_ = -1;
    const QByteArray from = QFile::encodeName(temporary_), to = QFile::encodeName(target_);
    if (ok && replace && ::rename(from.constData(), to.constData()) != 0) ok = fail(errno);
    if (ok && !replace && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        // A file system that cannot refuse in the rename: a second link
        // cannot be made over an existing name either.
        if (errno != EINVAL && errno != ENOSYS) ok = fail(errno);
        else if (::link(from.constData(), to.constData()) != 0)
            ok = fail(errno);
        else
            ::unlink(from.constData());
    }
    if (!ok) {
        cancel();
        return false;
    }
    // The temporary name is gone by now, and forgetting it leaves the destructor nothing to
    // unlink.
    temporary_.clear();
    return true;
}

void AtomicFile::cancel()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}

bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* reason)
{
    AtomicFile file(path);
    if (file.open() && file.write(bytes) && file.commit()) return true;
    if (reason) *reason = file.errorString();
    return false;
}

ScopedWriteFault::ScopedWriteFault(At at, long long bytesBeforeFailure, int error, const QString& onlyTarget)
{
    const int fallback = at == At::Write ? ENOSPC : (at == At::Sync ? EIO : EACCES);
    delete g_fault.exchange(new Fault{at, bytesBeforeFailure, error ? error : fallback, onlyTarget});
}

ScopedWriteFault::~ScopedWriteFault() { delete g_fault.exchange(nullptr); }

}  // namespace kv::files
