/*
 * Reads the geometry records field by field in file order, the larger from the smaller: a
 * polygon's parts are point lists, and a list is a run of points. Each function leaves the stream
 * right after its record.
 */
#include "legacy/LegacyGeometry.h"

#include "legacy/LegacyStream.h"

namespace kv::legacy {

LegacyPoint readLegacyPoint(LegacyStream& in)
{
    LegacyPoint p;
    p.x = in.float64();
    p.y = in.float64();
    p.z = in.float64();
    return p;
}

std::vector<LegacyPoint> readLegacyPoints(LegacyStream& in)
{
    // A point is three doubles of 8 bytes, so 24 bytes per entry.
    const int32_t n = in.count(3 * 8);
    std::vector<LegacyPoint> points;
    points.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) points.push_back(readLegacyPoint(in));
    return points;
}

LegacyRectangle readLegacyRectangle(LegacyStream& in)
{
    LegacyRectangle r;
    r.left = in.float64();
    r.top = in.float64();
    r.right = in.float64();
    r.bottom = in.float64();
    return r;
}

LegacyPolyPolygon readLegacyPolyPolygon(LegacyStream& in)
{
    LegacyPolyPolygon polygon;
    // The value comes before the part count: a polygon with two empty parts is stored as its
    // value, then 2, 0, 0.
    polygon.value = in.int32();
    // Each part is at least its own count.
    const int32_t parts = in.count(4);
    for (int32_t i = 0; i < parts; ++i) polygon.parts.push_back(readLegacyPoints(in));
    return polygon;
}

}  // namespace kv::legacy
