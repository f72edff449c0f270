#pragma once
// A map frame drawn in parts for output (a page exported in strips): its
// labels are placed once for the whole frame, so that no part cuts, doubles
// or moves one, and each part draws only its piece of the map.
#include "engine/display/ICancelTracker.h"
#include "engine/display/IDisplay.h"
#include "platform/com/ComPtr.h"

struct IMapFrameParts : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B3E0D27-81A4-4C5F-9E62-D4A17F08C3B5}");
    using Base = IUnknown;

    // Places the map's labels over the whole frame as display (the page's)
    // shows it; until endParts, every drawing of the frame at that place and
    // resolution draws those labels. False when the tracker stopped it.
    virtual bool startParts(IDisplay* display, ICancelTracker* tracker) = 0;
    virtual void endParts() = 0;
};
