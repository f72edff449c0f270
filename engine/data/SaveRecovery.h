#pragma once
// Before data is opened: a save of it that was cut short (the program was
// killed, the machine went down) is finished when it had been decided, and
// rolled back when it had not; staging folders that saves which died left in
// the data's folder are removed. See SaveJournal.h for what a save leaves.
#include <string>
#include <vector>

namespace kv::engine {

// What was done, in words that name the data (none when there was nothing
// to do). A save still running in a live program is left to it. Throws
// ComError when the data was left half replaced and the save cannot be
// finished now (its folder cannot be written): nothing is changed then.
std::vector<std::string> recoverInterruptedSaves(const std::string& path);

}  // namespace kv::engine
