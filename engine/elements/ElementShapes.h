#pragma once
// Plane maths shared by the element classes: bounds, hit tests against rings
// and polylines, selection handles, and the transform that maps one box onto
// another.
#include <array>
#include <cstddef>
#include <vector>

#include <QTransform>

#include "engine/display/IDisplay.h"
#include "engine/geometry/WksTypes.h"

namespace kv::engine::elements {

WKSEnvelope boundsOf(const double* xy, size_t vertexCount);
WKSEnvelope boundsOf(const std::vector<WKSPoint>& points);
// Grows a to cover b (either may be empty).
void unite(WKSEnvelope& a, const WKSEnvelope& b);
bool contains(const WKSEnvelope& e, double x, double y, double tolerance = 0);
// Even-odd test of a point against a ring of xy pairs.
bool insideRing(const double* xy, size_t vertexCount, double x, double y);
// Shortest distance from a point to a polyline of xy pairs.
double distanceToPolyline(const double* xy, size_t vertexCount, double x, double y);

// The eight handle points: corners and edge middles clockwise from the top-left.
std::array<WKSPoint, 8> handlePoints(const WKSEnvelope& e);
// kHitHandle + index of the handle within tolerance, else -1.
int hitHandle(const WKSEnvelope& e, double x, double y, double tolerance);
// Draws the handles of a selected element's bounds.
void drawHandles(IDisplay* display, const WKSEnvelope& e);

// Maps box `from` onto box `to` (a zero-width or zero-height side keeps its scale 1).
QTransform boxToBox(const WKSEnvelope& from, const WKSEnvelope& to);
// Applies t to xy pairs in place.
void transformPoints(const QTransform& t, double* xy, size_t vertexCount);
// The rotation part of t in degrees (counter-clockwise) and whether it mirrors.
double rotationOf(const QTransform& t);
bool mirrors(const QTransform& t);

}  // namespace kv::engine::elements
