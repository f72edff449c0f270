#include "engine/data/NotesForUser.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/com/InprocServer.h"

namespace kv::engine {

namespace {

std::mutex g_notesLock;
std::vector<std::string> g_notes;
std::function<void()> g_listener;
uint64_t g_kept = 0;
std::atomic<const NoteCalls*> g_host{nullptr};

// The libraries the program loads send their notes here.
[[maybe_unused]] const bool g_shared = (kv::com::InprocServer::shareWithServers("KvUseHostNotes", ownNoteCalls()), true);

}  // namespace

const NoteCalls* ownNoteCalls() noexcept
{
    static const NoteCalls calls{[](const char* text) noexcept {
        try {
            noteForUser(text);
        } catch (...) {
            // Out of memory for a note: it is lost, not the work that made it.
        }
    }};
    return &calls;
}

void useHostNotes(const NoteCalls* host) noexcept { g_host.store(host == ownNoteCalls() ? nullptr : host); }

void noteForUser(std::string text)
{
    if (const NoteCalls* host = g_host.load()) return host->note(text.c_str());
    constexpr size_t kKept = 50;
    std::function<void()> listener;
    {
        std::lock_guard lock(g_notesLock);
        // One open settles its data at each of its layers (the table, the
        // format): what cannot be done yet is told once until it is shown.
        if (std::find(g_notes.begin(), g_notes.end(), text) != g_notes.end()) return;
        if (g_notes.size() >= kKept) g_notes.erase(g_notes.begin());
        g_notes.push_back(std::move(text));
        ++g_kept;
        listener = g_listener;
    }
    if (listener) listener();
}

void setNoteListener(std::function<void()> listener)
{
    std::lock_guard lock(g_notesLock);
    g_listener = std::move(listener);
}

uint64_t notesKeptSoFar()
{
    std::lock_guard lock(g_notesLock);
    return g_kept;
}

std::vector<std::string> takeNotesForUser()
{
    std::lock_guard lock(g_notesLock);
    return std::exchange(g_notes, {});
}

}  // namespace kv::engine
