/*
 * Mounts a size-limited tmpfs on a folder in the scratch directory and unmounts it at the end. A
 * constructor that cannot mount records the reason and leaves mounted_ false, which turns fill and
 * the destructor into no-ops.
 */
#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace kv::test {

SmallDisk::SmallDisk(int kilobytes) : path_(scratchDir() + "/small-disk")
{
    if (::geteuid() != 0) {
        skipReason_ = "mounting a small tmpfs needs root; the injected write faults cover the same path";
        return;
    }
    ::mkdir(path_.c_str(), 0755);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        skipReason_ = std::string("a small tmpfs cannot be mounted here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while a file on the disk is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    if (!mounted_) return false;
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Big blocks first, then single bytes for what a page leaves.
    static const char block[4096] = {};
    for (size_t size : {sizeof block, size_t(1)})
        while (::write(fd, block, size) > 0) {
        }
    // Read before close, which may change errno. Any other error means that writing stopped for a
    // reason other than a full disk.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

}  // namespace kv::test
