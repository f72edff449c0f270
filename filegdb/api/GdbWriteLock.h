#pragma once
// The write lock of a table. GDAL writes no lock files and lets a second
// handle open a geodatabase for update, so edits are guarded by an advisory
// lock of our own: flock on a side file in the geodatabase folder, one per
// table. Another handle (in this process or another) that asks for the same
// lock is refused until it is freed. The side file goes when the lock is
// freed.
#include <string>

#include "filegdb/api/GdbResult.h"

namespace kv::filegdb {

class GdbWriteLock {
public:
    GdbWriteLock() = default;
    ~GdbWriteLock();
    GdbWriteLock(const GdbWriteLock&) = delete;
    GdbWriteLock& operator=(const GdbWriteLock&) = delete;

    // The lock of the table named last in `tablePath` ("\\dataset\\roads" and
    // "\\roads" are one table). kGdbOk, kGdbLockConflict when another handle
    // holds it, kGdbWorkspaceReadOnly when the side file cannot be made.
    GdbResult acquire(const std::string& gdbFolder, const std::string& tablePath);
    GdbResult release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace kv::filegdb
