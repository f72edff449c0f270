#pragma once
// Polygon work of the edit tasks done by the geometry engine: a polygon cut
// by a line into pieces, the area a line closes against existing polygons,
// and whether a shape is valid. Z and M of the results are taken from the
// shapes they came from (see takeOrdinatesFrom).
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The faces the line cuts the polygon (or multipolygon) into, each a
// polygon with its holes; false when the line does not cut it in two or
// more.
bool cutPolygonByLine(const GeometryBuffer& polygon, const GeometryBuffer& line, std::vector<GeometryBuffer>& pieces);
// The area that the line closes together with the boundaries of the
// polygons and that none of them covers: the faces bordered by the line
// outside them all, as one polygon or multipolygon. False when the line
// closes no such area.
bool closeAreaAlong(const std::vector<GeometryBuffer>& polygons, const GeometryBuffer& line, GeometryBuffer& out);
// Whether the geometry engine takes the shape as valid (rings closed and
// not crossing themselves or each other).
bool isValidShape(const GeometryBuffer& shape);

}  // namespace kv::engine
