/*
 * Shifts and turns a shape's xy values in place, and works out the offset or centre that such an
 * edit needs. MoveToOffset gives the dx and dy that OffsetShape can add, and EnvelopeCentre gives
 * a point RotateShapeClockwise can turn about. A false return leaves the shape or the output
 * arguments as they were.
 */
#include "engine/editing/ShapeMoves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/editing/FeatureEdits.h"

namespace kv::engine {

RotateRequest ClassifyRotateAngle(double degrees)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too
    // instead of falling through to Turn.
    if (!(degrees >= 0 && degrees <= 360)) return RotateRequest::Refused;
    if (degrees == 0 || degrees == 360) return RotateRequest::NoChange;
    return RotateRequest::Turn;
}

bool IsNoOffset(double dx, double dy) { return dx == 0 && dy == 0; }

bool OffsetShape(GeometryBuffer& shape, double dx, double dy)
{
    if (IsNoOffset(dx, dy) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    for (size_t i = 0; i + 1 < shape.xy.size(); i += 2) {
        shape.xy[i] += dx;
        shape.xy[i + 1] += dy;
    }
    return !shape.xy.empty();
}

bool MoveToOffset(const GeometryBuffer& point, double x, double y, double& dx, double& dy)
{
    if (point.type != GeometryType::Point || point.vertexCount() != 1) return false;
    dx = x - point.xy[0];
    dy = y - point.xy[1];
    return true;
}

bool RotateShapeClockwise(GeometryBuffer& shape, const WKSPoint& centre, double degrees)
{
    if (ClassifyRotateAngle(degrees) != RotateRequest::Turn || shape.xy.empty()) return false;
    RotateShape(shape, centre, -degrees * std::numbers::pi / 180);
    return true;
}

bool EnvelopeCentre(const GeometryBuffer& shape, WKSPoint& centre) { return EnvelopeCentre({&shape, 1}, centre); }

bool EnvelopeCentre(std::span<const GeometryBuffer> shapes, WKSPoint& centre)
{
    // The bounds start inverted, so input without coordinates leaves lo above hi and fails the
    // test below. Even indices are x, odd ones y.
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const GeometryBuffer& s : shapes) {
        for (size_t i = 0; i < s.xy.size(); ++i) {
            lo[i % 2] = std::min(lo[i % 2], s.xy[i]);
            hi[i % 2] = std::max(hi[i % 2], s.xy[i]);
        }
    }
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1])) return false;
    centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
    return true;
}

}  // namespace kv::engine
