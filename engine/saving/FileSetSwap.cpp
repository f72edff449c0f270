#include "engine/saving/FileSetSwap.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/data/IEditOperation.h"
#include "engine/saving/SaveJournal.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine {

using kv::com::ComError;
namespace fs = std::filesystem;
namespace sj = savejournal;

namespace {

std::atomic<const std::function<int(SwapStep, int)>*> g_swapHook{nullptr};
std::atomic<const std::function<int(const fs::path&)>*> g_syncHook{nullptr};

// What the sync seam answers for path: 0 to sync it.
int syncSeam(const fs::path& path)
{
    const auto* hook = g_syncHook.load();
    return hook ? (*hook)(path) : 0;
}

// A folder's entries on disk, through the seam.
int syncFolderEntries(const fs::path& folder)
{
    if (const int error = syncSeam(folder)) return error;
    return sj::syncFolder(folder);
}

// A file's contents on disk, through the seam.
int syncFile(const fs::path& path)
{
    if (const int error = syncSeam(path)) return error;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 ? errno : (::fsync(fd) == 0 ? 0 : errno);
    if (fd >= 0) ::close(fd);
    return error;
}

HRESULT resultOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case EACCES:
    case EPERM:
    case EROFS: return STG_E_ACCESSDENIED;
    default: return STG_E_WRITEFAULT;
    }
}

[[noreturn]] void throwErrno(int error, const std::string& text, const std::string& after = {})
{
    throw ComError(resultOfErrno(error), IEditOperation::iid, text + ": " + sj::errorWords(error) + after);
}

// Through the program's atomic file: written whole and synced, or not at
// all, with the system's reason for what failed.
void copyFile(const fs::path& from, const fs::path& to, mode_t mode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throwErrno(errno, "Cannot read " + from.string() + " to save it");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    kv::files::AtomicFile out(QString::fromStdString(to.string()));
    const std::string cannot = from.string() + " could not be copied to save the changes";
    if (!out.open()) throwErrno(out.error(), cannot);
    constexpr size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kChunk);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno(errno, "Cannot read " + from.string() + " to save it");
        if (n == 0) break;
        if (!out.write(QByteArrayView(buffer.get(), n))) throwErrno(out.error(), cannot);
    }
    if (!out.commit()) throwErrno(out.error(), cannot);
    if (::chmod(to.c_str(), mode & 07777) != 0) throwErrno(errno, cannot);
}

// A link among the files would be replaced by a file: the link, and what
// else shares its file through it, would silently part. Refused in words.
[[noreturn]] void throwLink(const fs::path& link, const fs::path& target)
{
    std::error_code ec;
    const fs::path to = fs::read_symlink(link, ec);
    throw ComError(STG_E_ACCESSDENIED, IEditOperation::iid,
                   target.string() + " cannot be saved: " + link.string() + " is a symbolic link" +
                       (ec ? std::string() : " to " + to.string()) +
                       ", which saving would replace with a file, cutting the link; nothing was changed. Save a copy "
                       "of the data instead, or replace the link with the file it points to.");
}

void refuseLink(const fs::path& path, const fs::path& target)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throwLink(path, target);
}

void copyTree(const fs::path& from, const fs::path& to, const fs::path& target)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) throwErrno(errno, "Cannot read " + from.string() + " to save it");
    if (S_ISLNK(st.st_mode)) throwLink(from, target);
    if (!S_ISDIR(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) throw ComError(STG_E_WRITEFAULT, IEditOperation::iid, from.string() + " is not a file that can be saved");
        copyFile(from, to, st.st_mode);
        return;
    }
    if (::mkdir(to.c_str(), (st.st_mode & 07777) | 0700) != 0)
        throwErrno(errno, from.string() + " could not be copied to save the changes");
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        copyTree(it->path(), to / it->path().filename(), target);
    if (ec) throwErrno(ec.value(), "Cannot read " + from.string() + " to save it");
}

// Every file and folder under dir, on disk; 0 or the error with its file.
int syncTree(const fs::path& dir, fs::path& failed)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return failed = p, errno;
        if (S_ISDIR(st.st_mode)) {
            if (const int error = syncTree(p, failed)) return error;
        } else if (S_ISREG(st.st_mode)) {
            if (const int error = syncFile(p)) return failed = p, error;
        }
    }
    if (ec) return failed = dir, ec.value();
    const int error = syncFolderEntries(dir);
    if (error) failed = dir;
    return error;
}

}  // namespace

FileSetSwap::FileSetSwap(const std::string& target) : target_(target)
{
    folder_ = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    journal_ = sj::journalPath(target_);
    // A save of the same data under way, or one cut short that the next
    // open finishes: this one would undo it or be undone by it.
    if (sj::isPresent(journal_)) {
        const auto text = sj::readSmallFile(journal_);
        const auto journal = text ? sj::parseJournal(*text) : std::nullopt;
        if (!journal)
            throw ComError(STG_E_ACCESSDENIED, IEditOperation::iid,
                           target + " cannot be saved: " + journal_.string() + " is left from an earlier save and cannot be read");
        // Without its staging folder the journal only outlived a save that
        // had put everything in place.
        if (sj::isPresent(folder_ / journal->staging)) {
            const int fd = sj::lockOwner(folder_ / journal->staging);
            if (fd >= 0) ::close(fd);
            throw ComError(STG_E_ACCESSDENIED, IEditOperation::iid,
                           fd >= 0 ? target + " cannot be saved: an earlier save of it was cut short; open it again to finish that save first"
                                   : target + " cannot be saved: it is being saved by another program (" + journal_.string() + ")");
        }
        ::unlink(journal_.c_str());
    }
    std::string pattern = (folder_ / (std::string(sj::kStagingPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throwErrno(errno, "Cannot write in " + folder_.string() + " to save " + target);
    staging_ = pattern;
    // The owner file is locked before it says whose it is: a folder whose
    // owner file names a save and can be locked belongs to a save that ended.
    owner_ = ::open(sj::ownerFile(staging_).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int error = owner_ < 0 ? errno : 0;
    // Where the file system has no locks, nothing ever takes the folder for a dead save's.
    while (!error && ::flock(owner_, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string text = sj::ownerText(target_.filename().string());
    errno = 0;
    if (!error && ::write(owner_, text.data(), text.size()) != ssize_t(text.size())) error = errno ? errno : EIO;
    if (!error && ::fsync(owner_) != 0) error = errno;
    if (error) {
        sj::removeStagingFolder(staging_);
        if (owner_ >= 0) ::close(owner_);
        throwErrno(error, "Cannot write in " + folder_.string() + " to save " + target);
    }
}

FileSetSwap::~FileSetSwap()
{
    // Before the journal only copies are here; after it, a swap that could
    // neither finish nor go back leaves everything for the next open.
    if (state_ == State::Staging || state_ == State::Done) sj::removeStagingFolder(staging_);
    if (owner_ >= 0) ::close(owner_);
}

std::string FileSetSwap::staged(const std::string& name) const { return (staging_ / name).string(); }

void FileSetSwap::stage(const std::string& path)
{
    // A file the user made read-only is not replaced behind their back.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        throw ComError(E_ACCESSDENIED, IEditOperation::iid, path + " cannot be written: " + sj::errorWords(error));
    }
    const fs::path from(path);
    const std::string name = from.filename().string();
    copyTree(from, staging_ / name, target_);
    puts_.push_back(name);
    step(SwapStep::Staged, int(puts_.size()));
}

void FileSetSwap::add(const std::string& name)
{
    refuseLink(folder_ / name, target_);
    if (std::find(puts_.begin(), puts_.end(), name) == puts_.end()) puts_.push_back(name);
}

void FileSetSwap::drop(const std::string& name)
{
    refuseLink(folder_ / name, target_);
    if (sj::isPresent(folder_ / name) && !sj::isPresent(staging_ / name)) drops_.push_back(name);
}

void FileSetSwap::replace()
{
    fs::path failed;
    if (const int error = syncTree(staging_, failed)) throwErrno(error, userPath(failed).string() + " could not be written");
    step(SwapStep::Prepared, 0);
    // A staged file that was removed again (an index that could not be
    // made anew) is no part of the new set; its old namesake is dropped.
    std::erase_if(puts_, [&](const std::string& name) { return !sj::isPresent(staging_ / name); });

    sj::Journal record{staging_.filename().string(), drops_, puts_, {}, {}};
    // What each file is now: the next open finishes this save only over these.
    for (const auto& name : drops_)
        if (const auto stamp = sj::stampOf(folder_ / name)) record.olds[name] = *stamp;
    for (const auto& name : puts_) {
        if (const auto stamp = sj::stampOf(folder_ / name)) record.olds[name] = *stamp;
        if (const auto stamp = sj::stampOf(staging_ / name)) record.news[name] = *stamp;
    }
    const std::string text = sj::journalText(record);
    kv::files::AtomicFile journal(QString::fromStdString(journal_.string()));
    if (!journal.open() || !journal.write(QByteArrayView(text.data(), qsizetype(text.size()))) || !journal.commitNew()) {
        if (journal.error() == EEXIST)
            throw ComError(STG_E_ACCESSDENIED, IEditOperation::iid,
                           target_.string() + " cannot be saved: it is being saved by another program (" + journal_.string() + ")");
        // The record is a hidden file of ours: the user hears of the data,
        // and that it is untouched (nothing is replaced before the record is).
        throwErrno(journal.error(), target_.string() + " could not be saved (the record of the save beside it could not be written)",
                   "; " + target_.string() + " is as it was");
    }
    if (const int error = syncFolderEntries(folder_)) {
        ::unlink(journal_.c_str());
        throwErrno(error, target_.string() + " could not be saved (its folder could not be written)",
                   "; " + target_.string() + " is as it was");
    }
    state_ = State::Committed;
    step(SwapStep::Committed, 0);

    // Decided: the old files step aside and the new ones take their places.
    int index = 0;
    for (const auto& name : drops_) {
        if (const int error = sj::dropAside(folder_, staging_, name)) takeBackAndThrow(error, (folder_ / name).string());
        step(SwapStep::Moved, ++index);
    }
    for (const auto& name : puts_) {
        if (const int error = sj::putInPlace(folder_, staging_, name)) takeBackAndThrow(error, (folder_ / name).string());
        step(SwapStep::Moved, ++index);
    }
    if (const int error = syncFolderEntries(folder_)) takeBackAndThrow(error, folder_.string());
    // Done: the journal goes, then the old files with the staging folder. A
    // journal that cannot be removed only makes the next open tidy up.
    ::unlink(journal_.c_str());
    sj::syncFolder(folder_);
    state_ = State::Done;
    step(SwapStep::Finished, 0);
}

fs::path FileSetSwap::userPath(const fs::path& staged) const
{
    const fs::path inside = staged.lexically_relative(staging_);
    if (inside.empty() || *inside.begin() == "..") return staged;
    return inside == "." ? target_ : folder_ / inside;
}

std::string FileSetSwap::inUserTerms(const std::string& text) const
{
    std::string out = sj::inUserTerms(text);
    const std::string full = sj::errorWords(ENOSPC);
    if (out.find(full) == std::string::npos && sj::hasNoRoom(staging_)) out += ": " + full;
    return out;
}

void FileSetSwap::takeBackAndThrow(int error, const std::string& what)
{
    bool back = true;
    for (auto it = puts_.rbegin(); back && it != puts_.rend(); ++it) back = sj::takeBack(folder_, staging_, *it, true) == 0;
    for (auto it = drops_.rbegin(); back && it != drops_.rend(); ++it) back = sj::takeBack(folder_, staging_, *it, false) == 0;
    back = back && sj::syncFolder(folder_) == 0 && ::unlink(journal_.c_str()) == 0;
    const std::string reason = what + ": " + sj::errorWords(error);
    if (back) {
        sj::syncFolder(folder_);
        state_ = State::Staging;
        throw ComError(resultOfErrno(error), IEditOperation::iid, reason + "; " + target_.string() + " is as it was");
    }
    state_ = State::Left;
    throw ComError(resultOfErrno(error), IEditOperation::iid,
                   target_.string() + " could not be replaced whole (" + reason +
                       "); the save is finished the next time it is opened");
}

void FileSetSwap::step(SwapStep kind, int index)
{
    const auto* hook = g_swapHook.load();
    const int answer = hook ? (*hook)(kind, index) : 0;
    if (answer == 0) return;
    if (answer == ScopedSwapHook::kStopLikeAKill) {
        // As the system does for a program that died: its lock goes, its files stay.
        state_ = State::Left;
        ::close(owner_);
        owner_ = -1;
        throw ComError(E_ABORT, IEditOperation::iid, target_.string() + ": the save was stopped");
    }
    if (state_ == State::Done) return;
    if (state_ == State::Committed) takeBackAndThrow(answer, target_.string());
    throwErrno(answer, target_.string() + " could not be saved");
}

ScopedSwapHook::ScopedSwapHook(std::function<int(SwapStep, int)> hook)
{
    delete g_swapHook.exchange(new std::function<int(SwapStep, int)>(std::move(hook)));
}

ScopedSwapHook::~ScopedSwapHook() { delete g_swapHook.exchange(nullptr); }

ScopedSyncHook::ScopedSyncHook(std::function<int(const fs::path&)> hook)
{
    delete g_syncHook.exchange(new std::function<int(const fs::path&)>(std::move(hook)));
}

ScopedSyncHook::~ScopedSyncHook() { delete g_syncHook.exchange(nullptr); }

}  // namespace kv::engine
