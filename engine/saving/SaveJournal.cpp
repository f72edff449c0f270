/*
 * Writes and parses the two small texts that let a save that was cut short be finished or undone,
 * and carries out the file moves for both. journalText and ownerText produce what parseJournal and
 * parseOwner accept, and a parsed name can't lead out of the data's folder. dropAside, putInPlace
 * and takeBack work by renaming and judge how far a save got from which files are present, so no
 * progress is recorded. The state that calls share is on disk: the staging folder, its .old folder
 * and the lock on the owner file.
 */
#include "engine/saving/SaveJournal.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/com/AsciiChars.h"
#include "platform/files/EscapedText.h"

namespace kv::engine::savejournal {

namespace fs = std::filesystem;

namespace {

// First line of both the journal and the owner file. Both parsers compare it whole, so changing it
// makes files left by an earlier build unreadable.
constexpr std::string_view kJournalMagic = "kestrava save 1";
constexpr const char* kAsideFolder = ".old";

// A plain name in the data's folder (escaped, one to a line), never a path that leads out of it.
std::optional<std::string> unescapedName(std::string_view text)
{
    // The checks run on the unescaped text, so a slash or a null byte written in escaped form is
    // caught too.
    auto out = kv::files::unescaped(text);
    if (!out || out->empty() || *out == "." || *out == ".." || out->find('/') != std::string::npos ||
        out->find('\0') != std::string::npos)
        return std::nullopt;
    return out;
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    // The views point into text, which must outlive them. A final newline adds no empty line:
    // "a\nend\n" gives "a" and "end", which lets the parsers look for "end" at the back.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// rename replaces an existing file at the target in one step, but works only within one file
// system; the staging folder lies in the data's folder for that reason.
int renamed(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

int moveAside(const fs::path& current, const fs::path& staging, const std::string& name)
{
    // The first file moved aside makes the folder; for later ones EEXIST is the normal answer.
    if (::mkdir((staging / kAsideFolder).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    // Never into a link that leads elsewhere.
    if (!isOwnFolder(staging / kAsideFolder)) return EACCES;
    return renamed(current, staging / kAsideFolder / name);
}

std::string stampText(const char* key, const std::string& name, const Stamp& s)
{
    return std::string(key) + " " + std::to_string(s.size) + " " + std::to_string(s.seconds) + " " +
           std::to_string(s.nanoseconds) + " " + std::to_string(s.inode) + " " + kv::files::escaped(name) + "\n";
}

// "<size> <seconds> <nanoseconds> <inode> <name>": the name last, as it may hold spaces.
bool parseStamp(std::string_view text, std::map<std::string, Stamp>& into)
{
    Stamp s;
    // Takes one number off the front of text. The digits must reach right up to the space, so "12x
    // " is refused, and what remains after four numbers is the name, spaces included.
    auto number = [&](auto& value) {
        const size_t space = text.find(' ');
        if (space == std::string_view::npos) return false;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + space, value);
        if (ec != std::errc() || end != text.data() + space) return false;
        text.remove_prefix(space + 1);
        return true;
    };
    if (!number(s.size) || !number(s.seconds) || !number(s.nanoseconds) || !number(s.inode)) return false;
    const auto name = unescapedName(text);
    if (!name) return false;
    // A name listed twice keeps its last stamp.
    into[*name] = s;
    return true;
}

}  // namespace

// The "end" line comes last so that a text cut off anywhere before it is refused by parseJournal.
std::string journalText(const Journal& journal)
{
    std::string text = std::string(kJournalMagic) + "\nstaging " + kv::files::escaped(journal.staging) + "\n";
    for (const auto& name : journal.drops) text += "drop " + kv::files::escaped(name) + "\n";
    for (const auto& name : journal.puts) text += "put " + kv::files::escaped(name) + "\n";
    for (const auto& [name, stamp] : journal.olds) text += stampText("old", name, stamp);
    for (const auto& [name, stamp] : journal.news) text += stampText("new", name, stamp);
    return text + "end\n";
}

std::optional<Journal> parseJournal(std::string_view text)
{
    const auto lines = linesOf(text);
    if (lines.size() < 3 || lines.front() != kJournalMagic || lines.back() != "end") return std::nullopt;
    Journal journal;
    // Starts after the magic line and stops before "end", both checked above.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, space);
        if (key == "old" || key == "new") {
            if (!parseStamp(line.substr(space + 1), key == "old" ? journal.olds : journal.news)) return std::nullopt;
            continue;
        }
        const auto name = unescapedName(line.substr(space + 1));
        if (!name) return std::nullopt;
        // A second "staging" line, or one whose name lacks the staging form, fails this test,
        // matches no other key and so rejects the whole journal.
        if (key == "staging" && journal.staging.empty() && isStagingName(*name)) journal.staging = *name;
        else if (key == "drop")
            journal.drops.push_back(*name);
        else if (key == "put")
            journal.puts.push_back(*name);
        else
            return std::nullopt;
    }
    // A journal with drops alone is refused; the stamps may be absent.
    if (journal.staging.empty() || journal.puts.empty()) return std::nullopt;
    return journal;
}

std::string ownerText(const std::string& targetName)
{
    return std::string(kJournalMagic) + "\ntarget " + kv::files::escaped(targetName) + "\n";
}

std::optional<std::string> parseOwner(std::string_view text)
{
    const auto lines = linesOf(text);
    // substr(0, 7) on a shorter line just gives a shorter text, which doesn't match, so substr(7)
    // below never starts past the end.
    if (lines.size() != 2 || lines[0] != kJournalMagic || lines[1].substr(0, 7) != "target ") return std::nullopt;
    return unescapedName(lines[1].substr(7));
}

fs::path journalPath(const fs::path& target)
{
    // A bare file name has no parent and means the current folder. Only the last extension goes:
    // "data/a.b.shp" gives "data/.a.b.kvsave".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return folder / ("." + target.stem().string() + ".kvsave");
}

fs::path ownerFile(const fs::path& staging) { return staging / ".owner"; }

bool isStagingName(const std::string& name)
{
    // mkdtemp's six letters or digits after the prefix.
    if (name.size() != kStagingPrefix.size() + 6 || name.compare(0, kStagingPrefix.size(), kStagingPrefix) != 0)
        return false;
    // The length test above guarantees exactly six characters here: 8 for the prefix and 6 more
    // make 14.
    return std::all_of(name.begin() + kStagingPrefix.size(), name.end(), kv::com::asciiIsAlnum);
}

std::optional<Stamp> stampOf(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Renaming a file within a file system keeps its size, modification time and inode, so a
    // staged file still matches its stamp once it is in place.
    return Stamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ino)};
}

bool namesOnlyMembers(const fs::path& journalFile, const Journal& journal, const ISavedSetFiles& setFiles)
{
    // ".<stem>.kvsave"
    const std::string file = journalFile.filename().string();
    constexpr std::string_view tail = ".kvsave";
    if (file.size() <= tail.size() + 1 || file[0] != '.') return false;
    // The tail is cut off by length, so journalFile must have the form journalPath gives.
    // ".roads.kvsave" has 13 characters; 13 - 1 - 7 leaves the 5 of "roads".
    const std::string stem = file.substr(1, file.size() - 1 - tail.size());
    auto members = [&](const auto& names) {
        return std::all_of(names.begin(), names.end(), [&](const std::string& n) { return setFiles.isSavedSetFile(stem, n); });
    };
    auto stampedMembers = [&](const std::map<std::string, Stamp>& stamps) {
        return std::all_of(stamps.begin(), stamps.end(), [&](const auto& s) { return setFiles.isSavedSetFile(stem, s.first); });
    };
    return members(journal.drops) && members(journal.puts) && stampedMembers(journal.olds) && stampedMembers(journal.news);
}

// The user files are made as (the effective user, unless a thread acts as another).
uid_t fileUser() { return uid_t(::setfsuid(uid_t(-1))); }

// lstat reports a link as a link, so one that points to a folder fails S_ISDIR. fileUser passes
// the invalid id -1, which changes nothing and returns the current one.
bool isOwnFolder(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == fileUser();
}

int lockOwner(const fs::path& staging, std::string* target)
{
    // O_NOFOLLOW below guards only the last part of the path, so the staging folder itself is
    // checked first.
    if (!isOwnFolder(staging)) return -1;
    const int fd = ::open(ownerFile(staging).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    char text[512];
    // Stays -1 when the lock or a check fails, so every such case ends in the one branch that
    // closes the descriptor.
    ssize_t n = -1;
    // A lock taken while the save that holds it lives fails: only a save
    // whose program ended lets it go. An owner file that was removed after
    // this one opened it belongs to a staging folder that is gone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0 &&
        st.st_uid == fileUser())
        n = ::pread(fd, text, sizeof text, 0);
    const auto name = n > 0 ? parseOwner(std::string_view(text, size_t(n))) : std::nullopt;
    if (!name) {
        ::close(fd);
        return -1;
    }
    if (target) *target = *name;
    // The lock belongs to this open descriptor: closing it early would let another program take
    // the staging folder.
    return fd;
}

int dropAside(const fs::path& folder, const fs::path& staging, const std::string& name)
{
    // A file already moved aside, or never there, counts as done, so a repeated drop succeeds.
    return isPresent(folder / name) ? moveAside(folder / name, staging, name) : 0;
}

int putInPlace(const fs::path& folder, const fs::path& staging, const std::string& name)
{
    const fs::path fresh = staging / name, current = folder / name;
    // Nothing waiting in staging means that this put was already done.
    if (!isPresent(fresh)) return 0;
    // The old one may have stepped aside already when a save stopped between the two moves.
    if (isPresent(current) && !isPresent(staging / kAsideFolder / name))
        if (const int error = moveAside(current, staging, name)) return error;
    // After a stop between the two moves, current is absent and the old file is in .old, so a
    // repeat skips the first move and does just this one. An old file already in .old is never
    // overwritten by a second move aside.
    return renamed(fresh, current);
}

int takeBack(const fs::path& folder, const fs::path& staging, const std::string& name, bool put)
{
    const fs::path fresh = staging / name, current = folder / name, aside = staging / kAsideFolder / name;
    // No staged file but one in place means the put was completed. The new file must return to
    // staging first, or restoring the old one would overwrite it. If the staged file is still
    // there, whatever stands in place is not the new one and is left for the next line.
    if (put && !isPresent(fresh) && isPresent(current))
        if (const int error = renamed(current, fresh)) return error;
    // With nothing set aside there was no old file, or it never moved, and there is nothing to
    // restore.
    return isPresent(aside) ? renamed(aside, current) : 0;
}

int removeStagingFolder(const fs::path& staging)
{
    const fs::path owner = ownerFile(staging);
    // Entries are gathered before any is removed, as a folder changed during the walk may skip or
    // repeat some.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != owner) entries.push_back(it->path());
    int error = ec && ec.value() != ENOENT ? ec.value() : 0;
    for (const fs::path& entry : entries) {
        std::error_code gone;
        fs::remove_all(entry, gone);
        // The first error is kept while the loop goes on to remove what it can.
        if (gone && !error) error = gone.value();
    }
    // Leaving here keeps the owner file, so a later attempt can still tell whose folder it is.
    if (error) return error;
    if (::unlink(owner.c_str()) != 0 && errno != ENOENT) return errno;
    return ::rmdir(staging.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

bool isOlderThanAStartingSave(const fs::path& path)
{
    struct stat st {};
    // Whole seconds, strictly more: something changed at second 100 counts as old from 106, not at
    // 105. A missing path counts as not old.
    return ::lstat(path.c_str(), &st) == 0 && int64_t(st.st_mtim.tv_sec) + kStartingSaveSeconds < int64_t(::time(nullptr));
}

bool isAbandonedEmpty(const fs::path& staging)
{
    if (!isOwnFolder(staging) || !isOlderThanAStartingSave(staging)) return false;
    const fs::path owner = ownerFile(staging);
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != owner) return false;
    // A walk that broke off proves nothing about the folder being empty.
    if (ec) return false;
    if (!isPresent(owner)) return true;
    const int fd = ::open(owner.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The lock is tried without waiting and goes again with the close; a live save's hold on it
    // makes the answer false.
    const bool empty = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    ::close(fd);
    return empty;
}

std::optional<std::string> journalOfTemporary(const std::string& name)
{
    // AtomicFile's temporary beside ".<stem>.kvsave": a dot, the name, a dot and letters.
    constexpr std::string_view tail = ".kvsave.";
    const size_t at = name.rfind(tail);
    // The first dot belongs to the temporary file, the second to the journal's own name.
    if (name.size() < 3 || name[0] != '.' || name[1] != '.' || at == std::string::npos || at < 2) return std::nullopt;
    const std::string letters = name.substr(at + tail.size());
    if (letters.empty() || !std::all_of(letters.begin(), letters.end(), kv::com::asciiIsAlnum)) return std::nullopt;
    // For "..roads.kvsave.Ab12Cd" the tail starts at 7, so 7 + 8 - 2 = 13 characters from position
    // 1 give ".roads.kvsave".
    return name.substr(1, at + tail.size() - 2);
}

bool holdsOldFiles(const fs::path& staging)
{
    const fs::path aside = staging / kAsideFolder;
    if (!isPresent(aside)) return false;
    // Anything there that is not an empty folder of ours may be someone's only copy.
    std::error_code ec;
    // A folder that can't be read counts as holding files, so doubt never reads as empty.
    return !isOwnFolder(aside) || !fs::is_empty(aside, ec) || ec;
}

size_t waitingPuts(const fs::path& staging, const Journal& journal)
{
    size_t n = 0;
    // A put leaves staging by rename, so the count falls by one with each put done and reaches 0
    // after the last.
    for (const auto& name : journal.puts) n += isPresent(staging / name);
    return n;
}

int syncFolder(const fs::path& folder)
{
    // parent_path of a bare name is empty, which open would refuse.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Some file systems keep no folder to sync (EINVAL): nothing to wait for there.
    int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

bool isPresent(const fs::path& path)
{
    struct stat st {};
    // lstat also finds a link whose target is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> readSmallFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One byte over the limit tells a full file from one too large: 65536 bytes leave room and are
    // accepted, 65537 fill the buffer and are refused.
    std::string text(64 * 1024 + 1, '\0');
    size_t have = 0;
    ssize_t n = 0;
    // read may return less than asked, so it repeats until the end of the file, where it gives 0.
    while (have < text.size() && (n = ::read(fd, text.data() + have, text.size() - have)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        have += size_t(n);
    }
    ::close(fd);
    if (n < 0 || have == text.size()) return std::nullopt;
    text.resize(have);
    return text;
}

std::string errorWords(int error)
{
    const std::string words = qt_error_string(error).toStdString();
    if (error == ENOSPC) return words + " (the disk is full)";
    if (error == EDQUOT) return words + " (the disk space allowed to this user is used up)";
    return words;
}

std::string inUserTerms(const std::string& text)
{
    std::string out = text;
    // "<folder>/.kvsave-XXXXXX/<name>" reads "<folder>/<name>".
    for (size_t at = out.find(kStagingPrefix); at != std::string::npos; at = out.find(kStagingPrefix, at)) {
        const size_t end = at + kStagingPrefix.size() + 6;
        if (at > 0 && out[at - 1] == '/' && end < out.size() && out[end] == '/' &&
            isStagingName(out.substr(at, end - at))) {
            // Removes the folder name and its slash, 15 characters, so
            // "/data/.kvsave-Ab12Cd/roads.shp" becomes "/data/roads.shp". The search resumes at
            // the same place, as new text has moved there.
            out.erase(at, end + 1 - at);
            continue;
        }
        // Steps past a prefix that is not a staging folder; otherwise the search would find it
        // again forever.
        at += kStagingPrefix.size();
    }
    // The program's words for it, or the C library's in the user's language (a writer's message).
    char buffer[256];
    const std::string plain = errorWords(ENOSPC);
    for (const std::string& system : {qt_error_string(ENOSPC).toStdString(), std::string(::strerror_r(ENOSPC, buffer, sizeof buffer))}) {
        // The plain words contain the system's own, so replacing again would add the remark about
        // the full disk twice.
        if (out.find(plain) != std::string::npos) break;
        if (const size_t at = out.find(system); at != std::string::npos) out.replace(at, system.size(), plain);
    }
    return out;
}

bool hasNoRoom(const fs::path& path)
{
    // f_bavail counts blocks open to ordinary users, in units of f_frsize: 15 blocks of 4096 are
    // 61440 bytes and count as no room, while 16 make 65536 and do not.
    struct statvfs disk {};
    if (::statvfs(path.c_str(), &disk) != 0) return false;
    // Less than a writer's buffer: what it failed to write did not fit.
    return uint64_t(disk.f_bavail) * uint64_t(disk.f_frsize) < 64 * 1024;
}

}  // namespace kv::engine::savejournal
