#include "engine/saving/SaveRecovery.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/data/IFeature.h"
#include "engine/data/NotesForUser.h"
#include "engine/saving/SaveJournal.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
namespace fs = std::filesystem;
namespace sj = savejournal;

namespace {

struct Outcome {
    enum Kind { Nothing,
                Finished,
                KeptOld,
                HalfWay,
                Unreadable,
                Refused,
                Stale,
                Busy } kind = Nothing;
    std::string reason;  // why it could not be finished, or the journal that cannot be read
};

// Whether another program holds the owner file's lock: its save is running.
bool saveIsRunning(const fs::path& staging)
{
    const int fd = ::open(sj::ownerFile(staging).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// A file the journal names that is neither what the save found there, nor
// its new file, nor gone aside: something wrote the data since.
std::string changedSince(const fs::path& folder, const sj::Journal& journal)
{
    auto check = [&](const std::string& name) -> std::string {
        const auto now = sj::stampOf(folder / name);
        if (!now) return {};
        const auto was = journal.olds.find(name), fresh = journal.news.find(name);
        if ((was != journal.olds.end() && was->second == *now) || (fresh != journal.news.end() && fresh->second == *now))
            return {};
        return (folder / name).string();
    };
    for (const auto& name : journal.drops)
        if (auto changed = check(name); !changed.empty()) return changed;
    for (const auto& name : journal.puts) {
        // Every new file was recorded as it was made.
        if (!journal.news.count(name)) return (folder / name).string();
        if (auto changed = check(name); !changed.empty()) return changed;
    }
    return {};
}

// Finishes the save the journal records; its staging folder is removed.
Outcome finishJournal(const fs::path& journalFile, const fs::path& folder, const ISavedSetFiles& setFiles)
{
    if (!sj::isPresent(journalFile)) return {};
    const auto text = sj::readSmallFile(journalFile);
    const auto journal = text ? sj::parseJournal(*text) : std::nullopt;
    if (!journal) return {Outcome::Unreadable, journalFile.string()};
    // A journal moves and removes files: only those of its own data, and
    // only through a staging folder this user's save made.
    if (!sj::namesOnlyMembers(journalFile, *journal, setFiles))
        return {Outcome::Refused, journalFile.string() + " names files that are not part of the data"};
    const fs::path staging = folder / journal->staging;
    if (!sj::isPresent(staging)) {
        // Everything was in place before: only the journal was left.
        ::unlink(journalFile.c_str());
        return {};
    }
    if (!sj::isOwnFolder(staging))
        return {Outcome::Refused, staging.string() + " is not a folder that a save of this program made"};
    const int owner = sj::lockOwner(staging);
    if (owner < 0) {
        if (saveIsRunning(staging)) return {Outcome::Busy, journalFile.string()};
        return {Outcome::Refused, staging.string() + " is not a folder that a save of this program made"};
    }
    if (const std::string changed = changedSince(folder, *journal); !changed.empty()) {
        ::close(owner);
        return {Outcome::Stale, changed};
    }
    int error = 0;
    std::string where;
    for (const auto& name : journal->drops)
        if (!error && (error = sj::dropAside(folder, staging, name))) where = (folder / name).string();
    for (const auto& name : journal->puts)
        if (!error && (error = sj::putInPlace(folder, staging, name))) where = (folder / name).string();
    if (!error && (error = sj::syncFolder(folder))) where = folder.string();
    const size_t waiting = sj::waitingPuts(staging, *journal);
    if (error && waiting > 0) {
        // The old set is whole only when no file of it is aside.
        const bool oldWhole = waiting == journal->puts.size() && !sj::holdsOldFiles(staging);
        ::close(owner);
        const std::string reason = where + ": " + sj::errorWords(error);
        return {oldWhole ? Outcome::KeptOld : Outcome::HalfWay, reason};
    }
    // Every new file is in place: the journal goes, then the old files.
    ::unlink(journalFile.c_str());
    sj::syncFolder(folder);
    sj::removeStagingFolder(staging);
    ::close(owner);
    return {Outcome::Finished, {}};
}

std::string noteOf(const Outcome& outcome, const std::string& data)
{
    switch (outcome.kind) {
    case Outcome::Finished:
        return data + ": a save that was cut short has been finished; the data holds the changes of that save.";
    case Outcome::KeptOld:
        return data + ": a save that was cut short could not be finished (" + outcome.reason +
               "); the data is shown as it was before that save, and the save is finished when it is opened where its "
               "folder can be written.";
    case Outcome::HalfWay:
        return data + " is half way through a save that was cut short, and the save cannot be finished now (" +
               outcome.reason + "). Nothing was changed; open it again once its folder can be written.";
    case Outcome::Unreadable:
        return data + " cannot be opened: the record of a save of it that was cut short (" + outcome.reason +
               ") cannot be read, so whether its files belong together cannot be told. Nothing was changed.";
    case Outcome::Refused:
        return data + ": a save that was cut short was not finished, as its record cannot be trusted (" + outcome.reason +
               "). Nothing was changed; the data is shown as it is.";
    case Outcome::Stale:
        return data + ": the record of an earlier save that was cut short was not applied, as " + outcome.reason +
               " was changed since. Nothing was changed; the data is shown as it is, and the earlier save's files "
               "are kept beside it.";
    case Outcome::Busy:
        return data + " cannot be opened now: it is being saved by another program (" + outcome.reason +
               "). Open it again once that save is done.";
    case Outcome::Nothing: break;
    }
    return {};
}

// The journals in the folder: the staging folder each names, and those
// that cannot be read (any of which may name any staging folder).
struct Journals {
    std::map<std::string, fs::path> byStaging;
    std::vector<fs::path> unreadable;
};

Journals journalsIn(const fs::path& folder)
{
    Journals found;
    constexpr std::string_view tail = ".kvsave";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= tail.size() + 1 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const auto text = sj::readSmallFile(it->path());
        const auto journal = text ? sj::parseJournal(*text) : std::nullopt;
        if (journal) found.byStaging[journal->staging] = it->path();
        else
            found.unreadable.push_back(it->path());
    }
    return found;
}

// Staging folders of saves whose program ended: decided ones are finished,
// those that provably hold only copies (or the old files of a save that was
// done) go; any other is left, and the user told. False when some were left
// (a save still running, or a folder that is not provably ours).
bool settleStagingFolders(const fs::path& folder, const fs::path& ownJournal, const ISavedSetFiles& setFiles,
                          std::vector<std::string>& notes)
{
    bool all = true;
    const Journals journals = journalsIn(folder);
    // The journals of saves running now (an unknown one: any may be theirs).
    std::set<std::string> liveJournals;
    bool liveUnknown = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!sj::isStagingName(name) || it->is_symlink(kind) || !it->is_directory(kind)) continue;
        std::string targetName;
        const int owner = sj::lockOwner(it->path(), &targetName);
        if (owner < 0) {
            // Nothing in it: a save killed as it began, or as it tidied up.
            if (!journals.byStaging.count(name) && sj::isAbandonedEmpty(it->path()) &&
                sj::removeStagingFolder(it->path()) == 0)
                continue;
            all = false;
            if (!saveIsRunning(it->path())) continue;
            // A save running now: the journal it may be writing is its own.
            const auto text = sj::readSmallFile(sj::ownerFile(it->path()));
            const auto running = text ? sj::parseOwner(*text) : std::nullopt;
            if (running) liveJournals.insert(sj::journalPath(folder / *running).filename().string());
            else
                liveUnknown = true;
            continue;
        }
        const fs::path data = folder / targetName;
        if (const auto named = journals.byStaging.find(name); named != journals.byStaging.end()) {
            ::close(owner);
            // This data's own save was settled before, as far as it could be.
            if (named->second == ownJournal) {
                all = false;
                continue;
            }
            const Outcome other = finishJournal(named->second, folder, setFiles);
            all = all && (other.kind == Outcome::Nothing || other.kind == Outcome::Finished);
            if (other.kind != Outcome::Nothing) notes.push_back(noteOf(other, data.string()));
            continue;
        }
        // Old files aside with the data's journal still there, or a journal
        // that cannot be read: it may hold the only copy of some file.
        const bool finished = sj::holdsOldFiles(it->path());
        const fs::path dataJournal = sj::journalPath(data);
        if ((finished && sj::isPresent(dataJournal)) || !journals.unreadable.empty()) {
            ::close(owner);
            all = false;
            const fs::path why = journals.unreadable.empty() ? dataJournal : journals.unreadable.front();
            notes.push_back(data.string() + ": " + it->path().string() +
                            " was left by a save that was cut short and may hold files of the data; it was kept, "
                            "as " + why.string() + " does not say what it holds. Nothing was changed.");
            continue;
        }
        // In a folder that cannot be written the staging folder could only
        // be emptied, not removed, and would no longer be known for ours.
        std::error_code removed;
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) removed.assign(errno, std::generic_category());
        else if (const int error = sj::removeStagingFolder(it->path()))
            removed.assign(error, std::generic_category());
        ::close(owner);
        if (removed) {
            all = false;
            notes.push_back(data.string() + ": the copies that a save cut short left in " + it->path().string() +
                            " could not be removed: " + sj::errorWords(removed.value()));
        } else {
            notes.push_back(finished ? noteOf({Outcome::Finished, {}}, data.string())
                                     : data.string() + ": a save that was cut short has been rolled back; the data "
                                                       "is as it was before that save.");
        }
    }
    if (ec) return false;
    // A journal being written when its save was killed: never read, as it
    // never got its name; gone once no save of its data runs.
    std::vector<fs::path> halfJournals;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto journal = sj::journalOfTemporary(it->path().filename().string());
        std::error_code kind;
        if (!journal || !it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        if (liveUnknown || liveJournals.count(*journal) || !sj::isOlderThanAStartingSave(it->path())) {
            all = false;
            continue;
        }
        halfJournals.push_back(it->path());
    }
    for (const fs::path& half : halfJournals) ::unlink(half.c_str());
    return all && !ec;
}

// Folders whose staging folders were all settled, with the time each was
// last changed then: a save makes its staging folder in the data's folder,
// so one that has not changed since holds none, and is not read again. A
// folder changed within the last seconds is not kept: the clock of file
// times moves in steps, and a change in the same step would go unseen.
std::mutex g_settledLock;
std::map<std::string, std::pair<int64_t, int64_t>> g_settled;

std::optional<std::pair<int64_t, int64_t>> changedAt(const fs::path& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return std::pair<int64_t, int64_t>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

fs::path folderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// The staging folders in the data's folder whose save was for data that
// shares the target's record (".<stem>.kvsave"), and the one its record names.
std::vector<fs::path> stagingFoldersOf(const fs::path& target, const ISavedSetFiles& setFiles)
{
    const fs::path folder = folderOf(target);
    const fs::path journalFile = sj::journalPath(target);
    std::vector<fs::path> found;
    if (const auto text = sj::readSmallFile(journalFile))
        if (const auto journal = sj::parseJournal(*text); journal && sj::namesOnlyMembers(journalFile, *journal, setFiles))
            found.push_back(folder / journal->staging);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!sj::isStagingName(name) || !sj::isOwnFolder(it->path())) continue;
        const int fd = ::open(sj::ownerFile(it->path()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        char text[512];
        const ssize_t n = ::pread(fd, text, sizeof text, 0);
        ::close(fd);
        const auto owner = n > 0 ? sj::parseOwner(std::string_view(text, size_t(n))) : std::nullopt;
        if (owner && sj::journalPath(folder / *owner) == journalFile) found.push_back(it->path());
    }
    return found;
}

}  // namespace

void refuseWhileSaved(const std::string& path, const ISavedSetFiles& setFiles)
{
    const fs::path target(path);
    for (const fs::path& staging : stagingFoldersOf(target, setFiles))
        if (sj::isPresent(staging) && saveIsRunning(staging))
            throw ComError(STG_E_ACCESSDENIED, IFeatureClass::iid,
                           path + " cannot be written now: it is being saved by another program (" + staging.string() +
                               "). Try again once that save is done.");
}

void discardInterruptedSaves(const std::string& path, const ISavedSetFiles& setFiles)
{
    const fs::path target(path);
    const fs::path folder = folderOf(target);
    const fs::path journalFile = sj::journalPath(target);
    bool changed = false, alive = false;
    for (const fs::path& staging : stagingFoldersOf(target, setFiles)) {
        // Only a folder of a save whose program ended, and that is provably ours.
        const int owner = sj::lockOwner(staging);
        if (owner < 0) {
            alive = alive || saveIsRunning(staging);
            continue;
        }
        sj::removeStagingFolder(staging);
        ::close(owner);
        changed = true;
    }
    // The record belongs to the data's name: whatever it says, it is not of this data.
    if (!alive && sj::isPresent(journalFile) && ::unlink(journalFile.c_str()) == 0) changed = true;
    if (changed) sj::syncFolder(folder);
}

std::vector<std::string> recoverInterruptedSaves(const std::string& path, const ISavedSetFiles& setFiles)
{
    std::vector<std::string> notes;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path ownJournal = sj::journalPath(target);
    Outcome own = finishJournal(ownJournal, folder, setFiles);
    // A save running in another program is done in a moment: never read
    // its files while they are being swapped.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (own.kind == Outcome::Busy && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        own = finishJournal(ownJournal, folder, setFiles);
    }
    if (own.kind == Outcome::HalfWay || own.kind == Outcome::Unreadable || own.kind == Outcome::Busy)
        throw ComError(STG_E_ACCESSDENIED, IFeatureClass::iid, noteOf(own, path));
    if (own.kind != Outcome::Nothing) notes.push_back(noteOf(own, path));

    std::error_code ec;
    const std::string key = fs::absolute(folder, ec).lexically_normal().string();
    const auto before = changedAt(folder);
    {
        std::lock_guard lock(g_settledLock);
        const auto known = g_settled.find(key);
        if (before && known != g_settled.end() && known->second == *before) return notes;
    }
    if (!settleStagingFolders(folder, ownJournal, setFiles, notes) || !before || ec) return notes;
    const auto after = changedAt(folder);
    if (after && after->first + 2 < int64_t(::time(nullptr))) {
        std::lock_guard lock(g_settledLock);
        // A few hundred folders at most; the oldest are forgotten together.
        if (g_settled.size() >= 512) g_settled.clear();
        g_settled[key] = *after;
    }
    return notes;
}

void settleBeforeOpen(const std::string& path, const ISavedSetFiles& setFiles)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(folderOf(fs::path(path)), ec)) return;
    for (std::string& note : recoverInterruptedSaves(path, setFiles)) noteForUser(std::move(note));
}

}  // namespace kv::engine
