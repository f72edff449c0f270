#pragma once
// Separate Parts and Split at Vertex: shapes broken into smaller shapes.
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The parts of a multi-part shape (a multipoint, multi-line, multipolygon or
// collection), each a shape of its own kind: a member polygon keeps the holes
// inside its outer ring. A multi-part shape of a single member gives that
// member. A single polygon with holes gives its outer ring and each hole as
// polygons of their own (the holes filled, turned to run as the outer ring
// runs). Other single-part shapes give nothing: there is nothing to separate.
void SeparateParts(const GeometryBuffer& shape, std::vector<GeometryBuffer>& parts);

// Every segment of the shape's lines as a two-point LineString, with the Z
// and M of its end vertices, in path order. Lines of two points and parts
// that are not lines give nothing.
void SegmentsOfLines(const GeometryBuffer& shape, std::vector<GeometryBuffer>& segments);

}  // namespace kv::engine
