#pragma once
// Sizes and centres of the program's rectangle records on the page.
#include <QString>

#include "common/geometry/VovRect.h"
#include "engine/geometry/WksTypes.h"

namespace kv::layout {

inline double RectWidth(const CKvVovRect& r) { return r.right - r.left; }
inline double RectHeight(const CKvVovRect& r) { return r.top - r.bottom; }
inline double CentreX(const CKvVovRect& r) { return (r.left + r.right) / 2; }
inline double CentreY(const CKvVovRect& r) { return (r.top + r.bottom) / 2; }
// A copy scaled about its centre by factor.
inline CKvVovRect ScaledRect(CKvVovRect r, double factor)
{
    ScaleDoubleRect(factor, r);
    return r;
}

// The visible area after a Layout Zoom In or Out drag that tracked box
// (page units; a click gives a box without extent), before the widening.
CKvVovRect TrackedZoomArea(const CKvVovRect& visible, const WKSEnvelope& box, bool zoomIn);

// The zoom percent typed into the Layout Scale box: its leading decimal
// number ("150%" is 150); no digits give 0.
int LeadingPercent(const QString& text);

// Where a map view is: its centre and scale (its window's size aside).
struct MapViewPlace {
    double x = 0, y = 0, scale = 0;
};
// Two places alike to a millionth (a place without a scale is like none).
bool SamePlace(const MapViewPlace& a, const MapViewPlace& b);

}  // namespace kv::layout
