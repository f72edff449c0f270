#pragma once
// The work behind the geometry objects' relational tests, operators and
// measures, on geometry buffers.
#include <string>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/IGeometry.h"

namespace kv::engine::ops {

enum class Relation { Equals,
                      Touches,
                      Contains,
                      Within,
                      Disjoint,
                      Crosses,
                      Overlaps,
                      Intersects };
enum class Overlay { Intersection,
                     Union,
                     Difference,
                     SymmetricDifference };

// The other geometry's coordinates in the system of `sr` (projected when both
// systems are known and differ). Throws E_POINTER / E_INVALIDARG with iid.
void otherInSystem(IGeometry* other, ISpatialReference* sr, GeometryBuffer& out, const IID& iid);

bool relation(const GeometryBuffer& a, const GeometryBuffer& b, Relation r);
// A GEOS predicate's answer; its failure (2) throws the COM error of ISpatialRelation.
bool predicateAnswer(char c);
// The pattern in capitals; anything but nine characters of "TF*012" throws E_INVALIDARG.
std::string checkedPattern(const std::string& pattern);
bool relatePattern(const GeometryBuffer& a, const GeometryBuffer& b, const std::string& pattern);
std::string relateMatrix(const GeometryBuffer& a, const GeometryBuffer& b);
// False when the result is empty.
bool overlay(const GeometryBuffer& a, const GeometryBuffer& b, Overlay op, GeometryBuffer& out);
bool buffer(const GeometryBuffer& a, double distance, int quadrantSegments, GeometryBuffer& out);
bool convexHull(const GeometryBuffer& a, GeometryBuffer& out);
bool boundary(const GeometryBuffer& a, GeometryBuffer& out);
bool simplify(const GeometryBuffer& a, double tolerance, GeometryBuffer& out);
bool centroid(const GeometryBuffer& a, GeometryBuffer& out);
bool pointOnSurface(const GeometryBuffer& a, GeometryBuffer& out);
double distance(const GeometryBuffer& a, const GeometryBuffer& b);
bool isSimple(const GeometryBuffer& a);

// Planar measures computed directly on the coordinates.
double area(const GeometryBuffer& a);
double length(const GeometryBuffer& a);

// The coordinates moved from one system into another (false when the
// transformation fails; out is then cleared).
bool project(const GeometryBuffer& a, ISpatialReference* from, ISpatialReference* to, GeometryBuffer& out);

// Part i alone, as a geometry of its own kind.
void extractPart(const GeometryBuffer& a, size_t part, GeometryBuffer& out);
// Appends every part of `member` to `a` (flavours adapted to a's).
void appendParts(GeometryBuffer& a, const GeometryBuffer& member);

}  // namespace kv::engine::ops
