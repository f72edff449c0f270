#pragma once
// What the drawing tools draw on besides its command target: the window that
// shows it (a text being typed opens there) and the sketch of the shape being
// drawn, shown over it in the target's units (map units on the map, page
// millimetres on the page). The map control and the page layout offer it.
#include <vector>

#include <QWidget>

#include "engine/control/IMapCtrl.h"

struct ISketchTarget : IUnknown {
    static constexpr IID iid = kv::com::guid("{0B7E5C31-6A2D-4F19-9E84-3C5A1D7F2B60}");
    using Base = IUnknown;

    virtual QWidget* widget() = 0;
    virtual void setOverlay(std::vector<MapOverlayItem> items) = 0;
    virtual void clearOverlay() = 0;
};
