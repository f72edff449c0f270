#include "engine/data/NotesForUser.h"

#include <mutex>
#include <utility>

namespace kv::engine {

namespace {

std::mutex g_notesLock;
std::vector<std::string> g_notes;
std::function<void()> g_listener;

}  // namespace

void noteForUser(std::string text)
{
    constexpr size_t kKept = 50;
    std::function<void()> listener;
    {
        std::lock_guard lock(g_notesLock);
        if (g_notes.size() >= kKept) g_notes.erase(g_notes.begin());
        g_notes.push_back(std::move(text));
        listener = g_listener;
    }
    if (listener) listener();
}

void setNoteListener(std::function<void()> listener)
{
    std::lock_guard lock(g_notesLock);
    g_listener = std::move(listener);
}

std::vector<std::string> takeNotesForUser()
{
    std::lock_guard lock(g_notesLock);
    return std::exchange(g_notes, {});
}

}  // namespace kv::engine
