#pragma once
// A tiny file system of its own (tmpfs) on a fresh folder, for saving onto a
// disk that is really full. Mounting needs the right to (root); where it is
// missing, mounted() is false and skipReason() says why, so the test can skip.
#include <string>

namespace kv::test {

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    // The folder on the small disk.
    const std::string& path() const { return path_; }
    // Takes every free byte with a filler file; true when the disk is full.
    bool fill();

private:
    std::string path_;
    std::string skipReason_;
    bool mounted_ = false;
};

}  // namespace kv::test
