#pragma once
// What the engine did on its own while opening data that the user should
// hear of (a save that was cut short, finished or rolled back), kept until
// the program shows it: Add Data and an opened document tell it with their
// own report; any other open (a layer file, a table, a tool, the command
// line) through the listener, once the work at hand is done.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::engine {

// Keeps a note (words that name the data), unless the same words are kept
// already and not yet taken; the oldest go beyond a few dozen.
void noteForUser(std::string text);
// The notes kept so far, oldest first; they are then gone.
std::vector<std::string> takeNotesForUser();
// How many notes were kept since the program started: work that must know
// whether it raised one (a client's call, which hears them as its error)
// compares the count before and after, whoever showed the notes meanwhile.
uint64_t notesKeptSoFar();
// Called on the thread that kept a note, after each (none: nobody listens).
void setNoteListener(std::function<void()> listener);

// A library the program loads links its own copy of this layer: its notes
// go to the program's through these calls (handed to it as it loads).
struct NoteCalls {
    void (*note)(const char* text) noexcept;
};
const NoteCalls* ownNoteCalls() noexcept;
// In a library: from now on its notes are the program's.
void useHostNotes(const NoteCalls* host) noexcept;

}  // namespace kv::engine
