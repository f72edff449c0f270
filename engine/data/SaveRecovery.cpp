#include "engine/data/SaveRecovery.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/data/IFeature.h"
#include "engine/data/SaveJournal.h"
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
                Unreadable } kind = Nothing;
    std::string reason;  // why it could not be finished, or the journal that cannot be read
};

// Finishes the save the journal records; its staging folder is removed.
Outcome finishJournal(const fs::path& journalFile, const fs::path& folder)
{
    if (!sj::isPresent(journalFile)) return {};
    const auto text = sj::readSmallFile(journalFile);
    const auto journal = text ? sj::parseJournal(*text) : std::nullopt;
    if (!journal) return {Outcome::Unreadable, journalFile.string()};
    const fs::path staging = folder / journal->staging;
    if (!sj::isPresent(staging)) {
        // Everything was in place before: only the journal was left.
        ::unlink(journalFile.c_str());
        return {};
    }
    const int owner = sj::lockOwner(staging);
    // A save that is still running finishes by itself.
    if (owner < 0) return {};
    int error = 0;
    std::string where;
    for (const auto& name : journal->drops)
        if (!error && (error = sj::dropAside(folder, staging, name))) where = (folder / name).string();
    for (const auto& name : journal->puts)
        if (!error && (error = sj::putInPlace(folder, staging, name))) where = (folder / name).string();
    if (!error && (error = sj::syncFolder(folder))) where = folder.string();
    const size_t waiting = sj::waitingPuts(staging, *journal);
    if (error && waiting > 0) {
        ::close(owner);
        const std::string reason = where + ": " + sj::errorWords(error);
        return {waiting == journal->puts.size() ? Outcome::KeptOld : Outcome::HalfWay, reason};
    }
    // Every new file is in place: the journal goes, then the old files.
    ::unlink(journalFile.c_str());
    sj::syncFolder(folder);
    std::error_code ec;
    fs::remove_all(staging, ec);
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
    case Outcome::Nothing: break;
    }
    return {};
}

// Staging folders of saves whose program ended: decided ones are finished,
// the others only hold copies and go. False when some were left (a save
// still running, or a folder that is not provably ours).
bool settleStagingFolders(const fs::path& folder, const fs::path& ownJournal, std::vector<std::string>& notes)
{
    bool all = true;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!sj::isStagingName(name) || it->is_symlink(kind) || !it->is_directory(kind)) continue;
        std::string targetName;
        const int owner = sj::lockOwner(it->path(), &targetName);
        if (owner < 0) {
            all = false;
            continue;
        }
        const fs::path data = folder / targetName;
        const fs::path journalFile = sj::journalPath(data);
        const auto text = sj::readSmallFile(journalFile);
        const auto journal = text ? sj::parseJournal(*text) : std::nullopt;
        if (journal && journal->staging == name) {
            ::close(owner);
            // This data's own save was settled before, as far as it could be.
            if (journalFile == ownJournal) {
                all = false;
                continue;
            }
            const Outcome other = finishJournal(journalFile, folder);
            all = all && (other.kind == Outcome::Nothing || other.kind == Outcome::Finished);
            if (other.kind != Outcome::Nothing) notes.push_back(noteOf(other, data.string()));
            continue;
        }
        const bool finished = sj::holdsOldFiles(it->path());
        // In a folder that cannot be written the staging folder could only
        // be emptied, not removed, and would no longer be known for ours.
        std::error_code removed;
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) removed.assign(errno, std::generic_category());
        else
            fs::remove_all(it->path(), removed);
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

}  // namespace

std::vector<std::string> recoverInterruptedSaves(const std::string& path)
{
    std::vector<std::string> notes;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path ownJournal = sj::journalPath(target);
    const Outcome own = finishJournal(ownJournal, folder);
    if (own.kind == Outcome::HalfWay || own.kind == Outcome::Unreadable)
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
    if (!settleStagingFolders(folder, ownJournal, notes) || !before || ec) return notes;
    const auto after = changedAt(folder);
    if (after && after->first + 2 < int64_t(::time(nullptr))) {
        std::lock_guard lock(g_settledLock);
        // A few hundred folders at most; the oldest are forgotten together.
        if (g_settled.size() >= 512) g_settled.clear();
        g_settled[key] = *after;
    }
    return notes;
}

}  // namespace kv::engine
