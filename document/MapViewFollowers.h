#pragma once
// The windows that follow the map view: tool windows told, by the view's
// private messages, of changed layers, of another active map frame and of a
// new selection count, and the overview windows, which get every message of
// the family. The view holds them weakly: a window that went is skipped.
#include <QPointer>
#include <vector>

class QObject;

class MapViewFollowers {
public:
    // What a window follows (flags).
    enum : unsigned {
        Layers = 1,     // WM_KV_LAYERS_CHANGED
        ActiveMap = 2,  // WM_KV_ACTIVE_MAP_CHANGED
        Selection = 4,  // WM_KV_SELECTION_CHANGED, after the count changed
        Everything = 8, // every message of the family (the overview windows)
    };

    // Lists the window for what it follows; a window listed already is not
    // listed again, so it hears each message once.
    void follow(QObject* window, unsigned what);
    // Sends message to the windows listed for any of lists.
    void send(unsigned lists, unsigned message) const;

    // The Selection Options window once it was made: told when the layers'
    // selectable flags change elsewhere, so it lists them anew.
    void setSelectionOptions(QObject* window) { selectionOptions_ = window; }
    QObject* selectionOptions() const { return selectionOptions_.data(); }

private:
    std::vector<QPointer<QObject>>& list(unsigned which);
    std::vector<QPointer<QObject>> layers_, activeMap_, selection_, everything_;
    QPointer<QObject> selectionOptions_;
};
