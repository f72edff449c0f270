#pragma once
// What stands behind a text element: nothing, a rectangle or an ellipse
// around the text, or a callout with a leader to a point of the map.
#include <cstdint>

#include "engine/carto/ISymbol.h"
#include "engine/geometry/WksTypes.h"
#include "platform/com/ComPtr.h"

enum TextBackgroundKind : int32_t {
    kTextPlain = 0,
    kTextRectangle = 1,
    kTextEllipse = 2,
    kTextCallout = 3,
};

// How a callout looks: a box, a box with rounded corners, or only its
// leader line with an arrowhead.
enum CalloutType : int32_t {
    kCalloutRectangle = 0,
    kCalloutRounded = 1,
    kCalloutLeader = 2,
};

// Space between the text and the background's edge on each side, in points.
struct TextMargins {
    double left = 4, top = 4, right = 4, bottom = 4;
    bool operator==(const TextMargins&) const = default;
};

struct ITextBackground : IUnknown {
    static constexpr IID iid = kv::com::guid("{4C7A2E91-B35D-4F08-9E6A-21D8C0F5B3E7}");
    using Base = IUnknown;

    // A kind outside TextBackgroundKind raises E_INVALIDARG.
    virtual int32_t backgroundKind() = 0;
    virtual void setBackgroundKind(int32_t kind) = 0;
    // The fill of the background (its outline draws the edge); without one
    // no background is drawn.
    virtual kv::com::ComPtr<IFillSymbol> backgroundSymbol() = 0;
    virtual void setBackgroundSymbol(IFillSymbol* symbol) = 0;
    // Where a callout's leader points, in map units.
    virtual WKSPoint leaderPoint() = 0;
    virtual void setLeaderPoint(double x, double y) = 0;
    // The look of a callout background; a type outside CalloutType raises
    // E_INVALIDARG.
    virtual int32_t calloutType() = 0;
    virtual void setCalloutType(int32_t type) = 0;
    // Each margin 0 to 99 points, else E_INVALIDARG.
    virtual TextMargins margins() = 0;
    virtual void setMargins(const TextMargins& margins) = 0;
    // The same margin on all four sides.
    virtual void setMargin(double points) = 0;
};
