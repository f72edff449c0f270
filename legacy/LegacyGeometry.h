#pragma once
// The small geometry records that old records embed: point, point list,
// rectangle (left, top, right, bottom) and multi-part polygon.
#include <cstdint>
#include <vector>

namespace kv::legacy {

class LegacyStream;

struct LegacyPoint {
    double x = 0, y = 0, z = 0;
};
struct LegacyRectangle {
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct LegacyPolyPolygon {
    int32_t value = 0;
    std::vector<std::vector<LegacyPoint>> parts;
};

LegacyPoint readLegacyPoint(LegacyStream& in);
// int32 count, then that many points; a count of 0 or less holds none.
std::vector<LegacyPoint> readLegacyPoints(LegacyStream& in);
LegacyRectangle readLegacyRectangle(LegacyStream& in);
LegacyPolyPolygon readLegacyPolyPolygon(LegacyStream& in);

}  // namespace kv::legacy
