#pragma once
// Builds a geometry from loose parts as edit sketches keep them: points,
// lines and rings without the closing vertex, with no mark of which ring is a
// hole. Rings are grouped into polygons by nesting (RingNesting.h); empty
// parts are left out.
#include <span>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

struct LoosePart {
    GeometryType type = GeometryType::Point;  // Point (one or more points), LineString or Polygon (a ring)
    std::span<const WKSPoint> xy;
    const double* z = nullptr;  // one per vertex, or none
    const double* m = nullptr;
};

// The result is, by the parts' types: points -> Point (one point, multi not
// asked) or MultiPoint; lines -> LineString (one, multi not asked) or
// MultiLineString; rings -> Polygon (one shell with its holes, multi not
// asked) or MultiPolygon; a mix -> GeometryCollection. Without a non-empty part, an
// empty geometry of `emptyType`. Z and M are kept where hasZ / hasM (absent
// ordinates of a part read as 0).
void assembleParts(std::span<const LoosePart> parts, bool hasZ, bool hasM, bool multi, GeometryType emptyType,
                   GeometryBuffer& out);

// The other way: every path of a geometry as a loose part, a vertex range
// of the buffer; a ring's closing vertex (a repeat of its first) is left out.
struct LoosePath {
    GeometryType type = GeometryType::Point;
    uint32_t begin = 0;
    uint32_t end = 0;
};
std::vector<LoosePath> loosePaths(const GeometryBuffer& g);

}  // namespace kv::engine
