#include "layout/FrameMapExtent.h"

#include <algorithm>
#include <cmath>

#include "layout/PageRects.h"
#include "resources/ids/Ids.h"

namespace kv::layout {

WKSEnvelope MapToolExtent(int tool, const WKSEnvelope& current, WKSPoint start, WKSPoint end, bool sameX, bool sameY)
{
    if (tool == kv::ids::ID_PAN)
        return {current.minx + (start.x - end.x), current.miny + (start.y - end.y), current.maxx + (start.x - end.x),
                current.maxy + (start.y - end.y)};
    // The same per-axis rule as the page's own zoom tools.
    WKSEnvelope box{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
    if (sameX) box.minx = box.maxx = start.x;
    if (sameY) box.miny = box.maxy = start.y;
    CKvVovRect rect;
    rect.left = current.minx;
    rect.right = current.maxx;
    rect.top = current.maxy;
    rect.bottom = current.miny;
    const CKvVovRect r = TrackedZoomArea(rect, box, tool == kv::ids::ID_ZOOM_IN);
    return {r.left, r.bottom, r.right, r.top};
}

bool SamePlace(const MapViewPlace& a, const MapViewPlace& b)
{
    if (!(a.scale > 0) || !(b.scale > 0) || std::abs(a.scale - b.scale) > 1e-6 * a.scale) return false;
    // A millionth of the ground a pixel covers at that scale, in map units,
    // is far below anything a user moves.
    const double tol = 1e-6 / a.scale;
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

}  // namespace kv::layout
