/*
 * Takes an exclusive flock on the lock file by trying without blocking until the deadline passes.
 * An open descriptor in fd_ means the lock is held, and closing it is the release.
 */
#include "platform/files/FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kv::files {

FileLock::FileLock(const QString& target) : lockPath_(target + QStringLiteral(".lock")) {}

FileLock::~FileLock() { release(); }

bool FileLock::acquire(int timeoutMs)
{
    // Acquiring again while holding succeeds at once and is not counted: one release lets go.
    if (fd_ >= 0) return true;
    busy_ = false;
    const QByteArray path = lockPath_.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        errorText_ = qt_error_string(errno);
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // fd_ is set only once the lock is won, so held() stays false during the wait.
            fd_ = fd;
            errorText_.clear();
            return true;
        }
        const int error = errno;
        if (error == EINTR) continue;
        // The deadline is checked after a try, so a timeout of 0 still makes one attempt.
        if (error != EWOULDBLOCK || deadline.hasExpired()) {
            ::close(fd);
            busy_ = error == EWOULDBLOCK;
            errorText_ = error == EWOULDBLOCK ? QStringLiteral("another program keeps %1 locked").arg(lockPath_)
                                              : qt_error_string(error);
            return false;
        }
        QThread::msleep(10);
    }
}

void FileLock::release()
{
    if (fd_ < 0) return;
    // Closing the descriptor lets the lock go; the lock file stays for the next one.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kv::files
