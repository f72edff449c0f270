#pragma once
// Files and folders without write bits refuse this thread's writes, as they
// would for any user who may not write them: when the tests run as root
// (whom modes do not stop), this thread's file accesses are checked as an
// unprivileged user's while the object lives, and the folders above the
// data are made searchable for that user. Modes taken away with makeReadOnly
// come back at the end, as does the thread's user.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kv::test {

class UnprivilegedAccess {
public:
    // `data`: a folder the unprivileged user must reach and read.
    explicit UnprivilegedAccess(const std::string& data);
    ~UnprivilegedAccess();
    UnprivilegedAccess(const UnprivilegedAccess&) = delete;
    UnprivilegedAccess& operator=(const UnprivilegedAccess&) = delete;

    // False (skipReason says why) when root's writes cannot be refused here.
    bool active() const { return active_; }
    const std::string& skipReason() const { return skipReason_; }
    // Takes the write bits of a file or folder away until the end.
    void makeReadOnly(const std::string& path);
    // Gives what the program made under path to the user this thread acts
    // as, as when that user's program had made it (nothing when not root).
    void ownAsUser(const std::string& path);

private:
    void keepMode(const std::string& path, mode_t mode);

    std::vector<std::pair<std::string, mode_t>> modes_;
    bool active_ = false;
    bool switchedUser_ = false;
    std::string skipReason_;
};

}  // namespace kv::test
