/*
 * Computes the x,y bounds of a flat coordinate array; without a vertex the default-constructed
 * envelope comes back.
 */
#include "engine/geometry/GeometryBuffer.h"

#include <algorithm>

namespace kv::engine {

WKSEnvelope GeometryBuffer::extent() const
{
    WKSEnvelope e;
    const size_t n = xy.size();
    if (n < 2) return e;
    // Seeded from the first vertex, so a single point has equal minimum and maximum.
    double x0 = xy[0], y0 = xy[1], x1 = x0, y1 = y0;
    for (size_t i = 2; i + 1 < n; i += 2) {
        const double x = xy[i], y = xy[i + 1];
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    e.minx = x0;
    e.miny = y0;
    e.maxx = x1;
    e.maxy = y1;
    return e;
}

}  // namespace kv::engine
