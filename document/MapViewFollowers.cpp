/*
 * Keeps one list of weakly held windows per flag: following a window adds it to the list of each
 * flag it names, and sending passes a message to the live windows of the lists asked for.
 */
#include "document/MapViewFollowers.h"

#include "platform/framework/WindowMessages.h"

std::vector<QPointer<QObject>>& MapViewFollowers::list(unsigned which)
{
    switch (which) {
    case Layers: return layers_;
    case ActiveMap: return activeMap_;
    case Selection: return selection_;
    default: return everything_;
    }
}

void MapViewFollowers::follow(QObject* window, unsigned what)
{
    if (!window) return;
    // The flags combine: Layers | Selection, 5, enters the window in layers_ and selection_ and
    // leaves the other two lists alone.
    for (unsigned which : {Layers, ActiveMap, Selection, Everything}) {
        if (!(what & which)) continue;
        auto& windows = list(which);
        bool known = false;
        for (const auto& w : windows) known = known || w == window;
        if (!known) windows.emplace_back(window);
    }
}

void MapViewFollowers::send(unsigned lists, unsigned message) const
{
    auto sendAll = [message](const std::vector<QPointer<QObject>>& windows) {
        for (const auto& w : windows)
            if (w) kv::framework::sendMessage(w.data(), message);
    };
    if (lists & Layers) sendAll(layers_);
    if (lists & ActiveMap) sendAll(activeMap_);
    if (lists & Selection) sendAll(selection_);
    if (lists & Everything) sendAll(everything_);
}
