/*
 * Makes mode bits count for a thread of a root process by changing its filesystem user and group,
 * while the effective user stays root. That is why the methods can turn back to root for a chmod
 * or chown and then return. Every mode changed is recorded first, and the destructor undoes the
 * list. For a process that is not root the user is left alone.
 */
#include "tests/support/UnprivilegedAccess.h"

#include <filesystem>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::test {

namespace fs = std::filesystem;

namespace {
constexpr uid_t kNobody = 65534;

void actAs(uid_t user)
{
    ::setfsuid(user);
    ::setfsgid(user);
}
}  // namespace

UnprivilegedAccess::UnprivilegedAccess(const std::string& data)
{
    if (::geteuid() != 0) {
        active_ = true;
        return;
    }
    // The folders on the way to the data, and the data's folder, are read and searched by anyone.
    const fs::path dir = fs::absolute(data);
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        // The data folder needs read and search (05), its parents search only (01): a parent of
        // mode 0700 becomes 0701.
        const mode_t wanted = p == dir ? S_IROTH | S_IXOTH : S_IXOTH;
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & wanted) != wanted) {
            keepMode(p.string(), st.st_mode & 07777);
            ::chmod(p.c_str(), (st.st_mode & 07777) | wanted);
        }
        if (p == p.root_path()) break;
    }
    actAs(kNobody);
    switchedUser_ = true;
    // setfsuid reports no error, only the previous id. An invalid id changes nothing, so this call
    // reads back whether the switch took effect.
    if (::setfsuid(uid_t(-1)) != kNobody) {
        skipReason_ = "this thread cannot act as an unprivileged user, and root writes anywhere";
        return;
    }
    active_ = true;
}

UnprivilegedAccess::~UnprivilegedAccess()
{
    if (switchedUser_) actAs(0);
    // Root again first, then newest to oldest, so a path recorded twice ends with its earliest
    // mode.
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) ::chmod(it->first.c_str(), it->second);
}

void UnprivilegedAccess::keepMode(const std::string& path, mode_t mode) { modes_.emplace_back(path, mode); }

void UnprivilegedAccess::makeReadOnly(const std::string& path)
{
    // As root, since the unprivileged user may not chmod files it does not own.
    if (switchedUser_) actAs(0);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // For example, 0644 is kept for the end and the file becomes 0444.
        keepMode(path, st.st_mode & 07777);
        ::chmod(path.c_str(), st.st_mode & 07555);
    }
    if (switchedUser_) actAs(kNobody);
}

void UnprivilegedAccess::ownAsUser(const std::string& path)
{
    if (!switchedUser_) return;
    // Changing owners is root's: done as root, then back.
    actAs(0);
    ::lchown(path.c_str(), kNobody, kNobody);
    std::error_code ec;
    // For a plain file the iterator reports an error and the loop is skipped; lchown changes links
    // themselves, not their targets.
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        ::lchown(it->path().c_str(), kNobody, kNobody);
    actAs(kNobody);
}

}  // namespace kv::test
