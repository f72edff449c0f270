#pragma once
// Plain coordinate records shared by the geometry interfaces and their callers.
#include <cmath>
#include <cstdint>
#include <limits>

struct WKSPoint {
    double x = 0;
    double y = 0;
};

// An envelope record; NaN bounds mean an empty envelope.
struct WKSEnvelope {
    double minx = std::numeric_limits<double>::quiet_NaN();
    double miny = std::numeric_limits<double>::quiet_NaN();
    double maxx = std::numeric_limits<double>::quiet_NaN();
    double maxy = std::numeric_limits<double>::quiet_NaN();

    bool isEmpty() const { return std::isnan(minx) || std::isnan(miny) || std::isnan(maxx) || std::isnan(maxy); }
};

namespace kv::engine {

// Base geometry types, as the well-known binary codes them (code mod 1000).
enum class GeometryType : uint32_t {
    Unknown = 0,
    Point = 1,
    LineString = 2,
    Polygon = 3,
    MultiPoint = 4,
    MultiLineString = 5,
    MultiPolygon = 6,
    GeometryCollection = 7,
};

// An affine transform in the layout of a 2D device transform:
// x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy. Doubles: the offsets of
// a rotation about a point near 1e6 map units need more than a float's
// seven digits to stay within a millimetre.
struct GeometryXform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

}  // namespace kv::engine
