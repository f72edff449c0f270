#pragma once
// An exclusive lock that programs sharing a file take before they read it
// and write it back, so that one's write never lands between another's read
// and write. The lock is held on a small file of its own beside the target
// ("<target>.lock"): the target itself is replaced by renaming on every save,
// so a lock on it would not be seen by the next program that opens it. The
// system lets the lock go when its holder ends, however it ends.
//
//   FileLock lock(path);
//   if (!lock.acquire(5000)) report(lock.errorString());
#include <QString>

namespace kv::files {

class FileLock {
public:
    explicit FileLock(const QString& target);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits at most timeoutMs for the lock. False, with the reason in
    // errorString(), when the lock file cannot be made or another program
    // held the lock all that time.
    bool acquire(int timeoutMs);
    void release();
    bool held() const { return fd_ >= 0; }
    // Whether the last acquire failed only because another holder kept the lock.
    bool busy() const { return busy_; }
    const QString& errorString() const { return errorText_; }

private:
    QString lockPath_;
    int fd_ = -1;
    bool busy_ = false;
    QString errorText_;
};

}  // namespace kv::files
