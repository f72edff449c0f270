#pragma once
// Before data is opened: a save of it that was cut short (the program was
// killed, the machine went down) is finished when it had been decided, and
// rolled back when it had not; staging folders that saves which died left in
// the data's folder are removed. See SaveJournal.h for what a save leaves.
#include <string>
#include <vector>

#include "engine/saving/SavedSetFiles.h"

namespace kv::engine {

// What was done, in words that name the data (none when there was nothing
// to do). A save still running in a live program is left to it. Throws
// ComError when the data was left half replaced and the save cannot be
// finished now (its folder cannot be written): nothing is changed then.
// A record that names files setFiles does not count in its data's set is
// not followed.
std::vector<std::string> recoverInterruptedSaves(const std::string& path, const ISavedSetFiles& setFiles);

// Every opener of data a save may have replaced calls this first (the one
// way a cut-short save is settled before a read): recoverInterruptedSaves,
// with what it did kept for the user (noteForUser). Nothing happens for a
// path whose folder is not a folder here (a URL, a path inside an archive).
// Throws ComError as recoverInterruptedSaves does: the data cannot be read
// whole now.
void settleBeforeOpen(const std::string& path, const ISavedSetFiles& setFiles);

// Data at path is about to be made anew or removed (an export or a tool
// writing that name, a deletion). Throws ComError, naming it, while a save
// of it runs in another program: its files would be swapped under the new ones.
void refuseWhileSaved(const std::string& path, const ISavedSetFiles& setFiles);
// Data at path was made anew or removed: what saves of the earlier data
// that were cut short left beside it (their record and staging folders) is
// discarded, so that no later open puts an old set over the new data.
void discardInterruptedSaves(const std::string& path, const ISavedSetFiles& setFiles);

}  // namespace kv::engine
