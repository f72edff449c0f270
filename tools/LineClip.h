#pragma once
// Clipping of lines by a polygon in the program's own shape lists: every
// segment is cut where it crosses the polygon's boundary and the pieces
// inside are kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::tools {

struct FPoint {
    double x;
    double y;
    int32_t flag;  // 0 a vertex of the geometry, 1 a crossing of the clip boundary
};

// The points of all parts one after another, and the point count of each part
// (a polygon's rings each repeat their first point).
struct FShape {
    std::vector<FPoint> points;
    std::vector<int32_t> partSizes;
    void clear()
    {
        points.clear();
        partSizes.clear();
    }
};

// Appends the line strings and rings of well-known binary (any byte order,
// Z and M dropped; points add nothing). False, with the shape as it was, for
// bytes that end early, claim more than they hold or nest too deep.
bool ReadWkbIntoFShape(const uint8_t* data, size_t size, FShape& shape);

// Crossing-number test against every part of p.
bool PointInFShape(double x, double y, const FShape& p);

// Inserts into a, flagged 1, every point where one of its segments crosses an
// edge of p (ends included, parallel edges never), in order along the segment;
// crossings of one segment within 1e-8 of each other count once. True when any
// was inserted.
bool InsertBoundaryCrossings(const FShape& p, FShape& a);

// Appends to b the pieces of a (after InsertBoundaryCrossings) that lie inside p.
void ExtractInsideParts(const FShape& a, const FShape& p, FShape& b);

// b as a line string (one part) or a multi-line string; false when b has no part.
bool FShapeToLineBuffer(const FShape& b, kv::engine::GeometryBuffer& out);

}  // namespace kv::tools
