#pragma once
// Things drawn in the background (layers, element layers) hand out a copy of
// themselves for one drawing: the copy holds everything its drawing reads
// (symbols, renderer, selection, its own reader of the data) and draws on a
// worker thread while the program goes on using and changing the original.
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"

struct IBackgroundDraw : IUnknown {
    static constexpr IID iid = kv::com::guid("{B6C1F0E2-5A37-4D8B-9E21-7F4C3A8D6E15}");
    using Base = IUnknown;

    // A copy that draws what this object draws on `view` (the drawing's own
    // transformation, not changed while it runs); the same kind of object.
    // None when it cannot be copied: it is then drawn on the interface thread.
    virtual kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) = 0;
};
