/*
 * Keeps guarded pointers to windows it does not own exclusively: a window may be destroyed
 * elsewhere, and its destroyed signal then removes the entry. Bulk operations walk a snapshot,
 * because handling one window can alter entries_, and test each pointer again before using it.
 */
#include "platform/framework/ToolWindowList.h"

#include <algorithm>

#include "platform/framework/WindowMessages.h"

namespace kv::framework {

ToolWindowList::~ToolWindowList()
{
    // Windows that outlive the list must not reach back into it.
    for (auto& e : entries_) QObject::disconnect(e.gone);
}

void ToolWindowList::add(QWidget* window)
{
    if (!window || contains(window)) return;
    Entry e;
    e.window = window;
    // The connection has no receiver object to end it, so its handle is kept for the destructor to
    // disconnect.
    e.gone = QObject::connect(window, &QObject::destroyed, [this, window] {
        // Qt clears guarded pointers before it emits destroyed, so the dying window's entry is
        // normally found by the null test.
        std::erase_if(entries_, [window](const Entry& x) { return x.window.isNull() || x.window.data() == window; });
    });
    entries_.push_back(std::move(e));
}

std::vector<QPointer<QWidget>> ToolWindowList::snapshot() const
{
    std::vector<QPointer<QWidget>> out;
    for (const auto& e : entries_)
        if (e.window) out.push_back(e.window);
    return out;
}

std::vector<QWidget*> ToolWindowList::windows() const
{
    std::vector<QWidget*> out;
    for (const auto& w : snapshot()) out.push_back(w.data());
    return out;
}

int ToolWindowList::count() const { return static_cast<int>(snapshot().size()); }

bool ToolWindowList::contains(const QWidget* window) const
{
    // A null argument is refused first, as it would match an entry whose window has gone.
    return window && std::any_of(entries_.begin(), entries_.end(),
                                 [window](const Entry& e) { return e.window.data() == window; });
}

// Each walks a copy: a window may close another (or itself) meanwhile.
void ToolWindowList::showAll()
{
    for (const auto& w : snapshot())
        if (w) w->show();
}

void ToolWindowList::hideAll()
{
    for (const auto& w : snapshot())
        if (w) w->hide();
}

void ToolWindowList::destroyAll()
{
    const auto open = snapshot();
    // A window that went down with one deleted earlier reads null here and is not deleted twice.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it) delete it->data();
    for (auto& e : entries_) QObject::disconnect(e.gone);
    entries_.clear();
}

void ToolWindowList::send(unsigned message) const
{
    for (const auto& w : snapshot())
        if (w) sendMessage(w.data(), message);
}

}  // namespace kv::framework
