#pragma once
// Modeless tool windows of one kind that the main frame keeps while they are
// open (any number of each): shown when the map is shown again, hidden while
// the page layout is, closed for good when the frame resets its tool windows.
// A window leaves its list by itself when it is destroyed.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace kv::framework {

class ToolWindowList {
public:
    ToolWindowList() = default;
    ~ToolWindowList();
    ToolWindowList(const ToolWindowList&) = delete;
    ToolWindowList& operator=(const ToolWindowList&) = delete;

    // Appends an open window; it is taken out again when it is destroyed.
    void add(QWidget* window);
    // The open windows, in the order they were added.
    std::vector<QWidget*> windows() const;
    int count() const;
    bool contains(const QWidget* window) const;

    // First to last.
    void showAll();
    void hideAll();
    // Destroys every window, last first; the list is empty afterwards.
    void destroyAll();
    // Sends a private window message to every window, in list order.
    void send(unsigned message) const;

private:
    struct Entry {
        QPointer<QWidget> window;
        QMetaObject::Connection gone;
    };
    std::vector<QPointer<QWidget>> snapshot() const;

    std::vector<Entry> entries_;
};

}  // namespace kv::framework
