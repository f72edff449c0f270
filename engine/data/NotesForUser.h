#pragma once
// What the engine did on its own while opening data that the user should
// hear of (a save that was cut short, finished or rolled back), kept until
// the program shows it: after Add Data, or with what a loaded document reports.
#include <string>
#include <vector>

namespace kv::engine {

// Keeps a note (words that name the data); the oldest go beyond a few dozen.
void noteForUser(std::string text);
// The notes kept so far, oldest first; they are then gone.
std::vector<std::string> takeNotesForUser();

}  // namespace kv::engine
