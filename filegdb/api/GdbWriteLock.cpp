#include "filegdb/api/GdbWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

GdbWriteLock::~GdbWriteLock() { release(); }

GdbResult GdbWriteLock::acquire(const std::string& gdbFolder, const std::string& tablePath)
{
    if (fd_ >= 0) return kGdbOk;
    // A table's name is unique in its geodatabase, whichever feature dataset
    // holds it, and names differing in case are one table to the format: the
    // lock goes by the bare name in lower case, so every path to the table
    // meets the same lock. The file is named as for a table at the root
    // ("_roads"), which other copies of the program running now look for.
    std::string name;
    for (char c : tablePath) {
        if (c == '\\' || c == '/') name.clear();
        else name += kv::com::asciiLower(c);
    }
    if (name.empty()) return kGdbInvalidArg;
    const std::string path = gdbFolder + "/_" + name + ".kvwritelock";
    // The holder removes the file when it lets go, so that nothing of ours
    // stays in the user's geodatabase. Another opener may have opened the
    // file just before it was removed: its lock on the removed file guards
    // nothing, so the lock only counts when the file locked is still the one
    // at the path; otherwise start again with the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return kGdbWorkspaceReadOnly;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return kGdbLockConflict;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return kGdbOk;
        }
        ::close(fd);
    }
    return kGdbLockConflict;
}

GdbResult GdbWriteLock::release()
{
    if (fd_ < 0) return kGdbObjectNotLocked;
    // Removed while still held: a later opener finds no file or a new one.
    ::unlink(path_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    return kGdbOk;
}

}  // namespace kv::filegdb
