#pragma once
// Lines and rings as vertex runs with Z and M, and the measuring along them
// that the edit tasks need: where a point lies along a path, the section
// between two distances (ends interpolated), the points where two paths
// meet. Plane geometry on the coordinates as they are.
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

struct PathVertex {
    double x = 0;
    double y = 0;
    double z = 0;
    double m = 0;
};
using VertexPath = std::vector<PathVertex>;

// Every path of a geometry (a ring keeps its closing vertex).
std::vector<VertexPath> pathsOf(const GeometryBuffer& b);
// Path i of a geometry.
VertexPath pathAt(const GeometryBuffer& b, size_t i);
double pathLength(const VertexPath& p);
// The distance along the path of the point nearest (x, y); dist gets how far
// (x, y) is from it.
double locateOnPath(const VertexPath& p, double x, double y, double* dist = nullptr);
// The point at a distance along the path (clamped to its ends), Z and M
// interpolated.
PathVertex pointAlong(const VertexPath& p, double d);
// The section from distance a to distance b (a <= b), ends interpolated.
VertexPath subPath(const VertexPath& p, double a, double b);
// The section of a closed ring from distance a forward to distance b,
// running through its start when b < a.
VertexPath ringSection(const VertexPath& ring, double a, double b);
// Appends q to p, leaving out q's first vertex where it repeats p's last.
void appendPath(VertexPath& p, const VertexPath& q);
VertexPath reversedPath(const VertexPath& p);

// A point where two paths meet: its distance along each and the point
// (Z and M interpolated on the first path).
struct PathMeeting {
    double alongA = 0;
    double alongB = 0;
    PathVertex at;
};
// Every point where path b crosses or touches path a, ordered along a.
// Collinear overlaps give their end points.
std::vector<PathMeeting> pathMeetings(const VertexPath& a, const VertexPath& b);

// Z and M for vertices the geometry engine made or could not carry (it keeps
// no M): a vertex of `shape` found among the vertices of `source` takes
// theirs, any other is interpolated on the nearest path of `source`.
void takeOrdinatesFrom(GeometryBuffer& shape, const GeometryBuffer& source);

// A LineString, or a MultiLineString of several lines.
void linesToBuffer(const std::vector<VertexPath>& lines, bool hasZ, bool hasM, GeometryBuffer& out);
// The geometry with path i replaced (its parts, kinds and flavour kept; a
// ring is closed when the new path is not).
void replacePath(const GeometryBuffer& in, size_t i, const VertexPath& with, GeometryBuffer& out);

}  // namespace kv::engine
