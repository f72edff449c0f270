#pragma once
// What a save that replaces the files of a data set leaves beside the data,
// and the steps that put the new files in place. Shared by the save
// (FileSetSwap) and by the next open, which finishes or takes back a save
// that was cut short (recoverInterruptedSaves).
//
// In the data's folder, while a save runs:
//   .kvsave-XXXXXX/    the staging folder: the new files under their own names,
//     .owner           "kestrava save 1" and "target <name>"; the saving program
//                      holds a lock on it (flock) for as long as it lives
//     .old/            the old files, moved aside as the new ones take their places
//   .<stem>.kvsave     the journal: made (never over another) only once every
//                      new file is complete and on disk; "kestrava save 1",
//                      "staging <folder>", then "drop <name>" and "put <name>"
//                      lines, "old" and "new" lines with the size, change time
//                      and file number each file had when the save was
//                      decided, then "end"
// No journal: the old files were never touched, and the staging folder only
// holds copies. A journal: the save is decided, and the new files are put in
// place (drops first, then puts), each step safe to repeat from wherever a
// save stopped.
#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/saving/SavedSetFiles.h"

namespace kv::engine::savejournal {

inline constexpr std::string_view kStagingPrefix = ".kvsave-";

// What a file was when a save was decided: a file put in its place since
// (a tool that wrote the data anew) is not one the save may replace.
struct Stamp {
    int64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
};

struct Journal {
    // The staging folder's name, in the data's folder.
    std::string staging;
    // Files of the old set that the new one has not (indexes out of date).
    std::vector<std::string> drops;
    // The new files (or folder), each taking the place of its namesake.
    std::vector<std::string> puts;
    // The files beside the data the save replaces, and the new ones, as
    // they were when it was decided.
    std::map<std::string, Stamp> olds;
    std::map<std::string, Stamp> news;
};

// The stamp of the file (or folder, never followed through a link) at path.
std::optional<Stamp> stampOf(const std::filesystem::path& path);
// Whether every file the journal names is one a save of the data it
// belongs to writes, as the format table handed down tells.
bool namesOnlyMembers(const std::filesystem::path& journalFile, const Journal& journal, const ISavedSetFiles& setFiles);
// Whether the path is a folder this user made, and not a link.
bool isOwnFolder(const std::filesystem::path& path);

std::string journalText(const Journal& journal);
// None for a text that is not a whole journal this version writes.
std::optional<Journal> parseJournal(std::string_view text);
std::string ownerText(const std::string& targetName);
// The name of the data the owner file's save was for; none when the text is
// not an owner file this version writes.
std::optional<std::string> parseOwner(std::string_view text);

// The journal of the data at target: ".<stem>.kvsave" beside it, one for all
// the files that share the stem (a shapefile and its attribute table).
std::filesystem::path journalPath(const std::filesystem::path& target);
bool isStagingName(const std::string& name);
// The owner file in a staging folder.
std::filesystem::path ownerFile(const std::filesystem::path& staging);

// The owner file of a staging folder, opened and locked without waiting:
// the descriptor (the caller closes it, which lets the lock go) and what it
// names; -1 when the folder has no owner file of ours or its save is alive.
int lockOwner(const std::filesystem::path& staging, std::string* target = nullptr);

// The steps, each 0 or the system's error number. A put moves the old file
// (or folder) aside into the staging folder and the new one into its place;
// a drop only moves aside; takeBack undoes either.
int dropAside(const std::filesystem::path& folder, const std::filesystem::path& staging, const std::string& name);
int putInPlace(const std::filesystem::path& folder, const std::filesystem::path& staging, const std::string& name);
int takeBack(const std::filesystem::path& folder, const std::filesystem::path& staging, const std::string& name,
             bool put);
// Removes a staging folder with all it holds, its owner file last: a folder
// that a kill leaves half removed still says whose it was, or is empty.
// 0, or the system's error number for what could not be removed.
int removeStagingFolder(const std::filesystem::path& staging);
// Whether the staging folder is one that a save which ended left empty (its
// program killed before it wrote its owner file, or while it removed the
// folder): nothing in it but, at most, an owner file that says nothing and
// whose lock nobody holds, and unchanged for some seconds (a save that is
// starting writes its owner file at once).
bool isAbandonedEmpty(const std::filesystem::path& staging);
// The journal whose temporary file name is (".<journal>.<letters>", made
// while a journal was written); none for any other name.
std::optional<std::string> journalOfTemporary(const std::string& name);
// How long something a save makes may stand unchanged before a folder's
// settling takes it for left by a save that ended.
inline constexpr int kStartingSaveSeconds = 5;
// Whether path was last changed more than kStartingSaveSeconds ago.
bool isOlderThanAStartingSave(const std::filesystem::path& path);
// Whether old files were set aside in the staging folder: without a
// journal, the save had put every new file in place and was tidying up.
bool holdsOldFiles(const std::filesystem::path& staging);
// Which of the journal's puts are still waiting in the staging folder.
size_t waitingPuts(const std::filesystem::path& staging, const Journal& journal);
// Makes the entries of a folder last on disk (renames and removals in it).
int syncFolder(const std::filesystem::path& folder);
// Whether anything (a file, folder or link) has that name.
bool isPresent(const std::filesystem::path& path);
// Reads a small file whole (at most 64 KiB); none when it cannot.
std::optional<std::string> readSmallFile(const std::filesystem::path& path);
// The system's words for an error number, as every file message of the
// program gives them; a full disk is also said in plain words.
std::string errorWords(int error);
// A failure's words as the user knows the data: a path into a staging
// folder names the data's own folder, and the system's words for a full disk
// (in a writer's message too) are said plainly.
std::string inUserTerms(const std::string& text);
// Whether the disk that holds path has no room left for another block of
// a file (what a writer that fails there without a reason ran into).
bool hasNoRoom(const std::filesystem::path& path);

}  // namespace kv::engine::savejournal
