#pragma once
// A painter over the map control's window: the program's own drawing over
// the last map picture (an edit sketch, the cursor's marker, a rubber box),
// painted after the picture and the overlay items on every repaint. A repaint
// without the painter's drawing takes it away again; nothing is XOR-drawn.
#include <functional>

#include <QPainter>

#include "platform/com/ComPtr.h"

struct IMapOverlayHost : IUnknown {
    static constexpr IID iid = kv::com::guid("{7C4E2A91-3B5D-4F08-A6E1-9D2F5B8C0A37}");
    using Base = IUnknown;

    // Device pixels of the window; none removes the painter.
    virtual void setOverlayPainter(std::function<void(QPainter&)> painter) = 0;
    // Repaints the window from the last map picture (the map is not drawn again).
    virtual void repaintOverlay() = 0;
};
