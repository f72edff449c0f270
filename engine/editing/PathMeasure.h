#pragma once
// Positions along one path (line string or ring) of a geometry buffer,
// measured as the distance from its first vertex: where a point of it lies,
// the piece between two positions, and where other segments cross it.
#include <cstdint>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/WksTypes.h"

namespace kv::engine {

struct PathView {
    const GeometryBuffer* shape = nullptr;
    size_t path = 0;

    uint32_t begin() const { return shape->pathBegin(path); }
    uint32_t end() const { return shape->pathEnd(path); }
    WKSPoint at(uint32_t i) const { return {shape->xy[2 * i], shape->xy[2 * i + 1]}; }
    double length() const;
    bool closed() const;
    // The position of a point on the segment starting at vertex i.
    double measureOf(uint32_t segment, const WKSPoint& on) const;
    // The point at a position (clamped to the path).
    WKSPoint pointAt(double measure) const;
    // A per-vertex value (Z or M) at a position, in proportion along its segment.
    double valueAt(double measure, const std::vector<double>& values) const;
    // The vertices from one position to another (backwards when to < from):
    // the point at from, the vertices passed, the point at to. sources gets the
    // buffer index of each passed vertex and -1 for the two ends.
    void piece(double from, double to, std::vector<WKSPoint>& out, std::vector<int64_t>* sources = nullptr) const;
    // Positions where the segments (pairs of points) cross the path, ascending.
    std::vector<double> crossings(const std::vector<std::pair<WKSPoint, WKSPoint>>& segments) const;
};

// Where the line a + t (dx, dy) meets the segment c-d at c + u (d - c): false
// when they are parallel.
bool CrossParameters(const WKSPoint& a, double dx, double dy, const WKSPoint& c, const WKSPoint& d, double& t,
                     double& u);

}  // namespace kv::engine
