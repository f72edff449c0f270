#pragma once
// How a text element sets out its text: on one point, aligned to it, or
// wrapped into a box and aligned in it.
#include <cstdint>

#include "engine/geometry/WksTypes.h"
#include "platform/com/ComPtr.h"

enum TextMode : int32_t {
    kTextAtPoint = 8,  // one line per paragraph, standing on the anchor
    kTextInBox = 9,    // wrapped to the box's width from its top, clipped to it
};
// The anchor is a line's left end, its middle or its right end; in a box,
// lines keep to its left edge, its middle or its right edge.
enum TextAlignment : int32_t {
    kTextAlignLeft = 0,
    kTextAlignCentre = 1,
    kTextAlignRight = 2,
};

struct ITextLayout : IUnknown {
    static constexpr IID iid = kv::com::guid("{0B6E2C4D-8F31-4A97-B5D2-6E1A9C3F7B48}");
    using Base = IUnknown;
    // A mode or alignment outside its list raises E_INVALIDARG.
    virtual int32_t textMode() = 0;
    virtual void setTextMode(int32_t mode) = 0;
    virtual int32_t alignment() = 0;
    virtual void setAlignment(int32_t alignment) = 0;
    // The box of a text in a box, in map units; putting one sets the anchor
    // to its centre, and moving the anchor moves the box. An empty or
    // unbounded box raises E_INVALIDARG.
    virtual WKSEnvelope textBox() = 0;
    virtual void setTextBox(const WKSEnvelope& box) = 0;
};
