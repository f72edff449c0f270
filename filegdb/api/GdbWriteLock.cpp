#include "filegdb/api/GdbWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

GdbWriteLock::~GdbWriteLock() { release(); }

GdbResult GdbWriteLock::acquire(const std::string& gdbFolder, const std::string& tableName)
{
    if (fd_ >= 0) return kGdbOk;
    // Names differing in case are one table to the format.
    std::string name;
    for (char c : tableName) name += (c == '\\' || c == '/') ? '_' : kv::com::asciiLower(c);
    const std::string path = gdbFolder + "/" + name + ".kvwritelock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return kGdbWorkspaceReadOnly;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return kGdbLockConflict;
    }
    fd_ = fd;
    return kGdbOk;
}

GdbResult GdbWriteLock::release()
{
    if (fd_ < 0) return kGdbObjectNotLocked;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    return kGdbOk;
}

}  // namespace kv::filegdb
