#pragma once
// Move To, Offset and Rotate by typed values, exactly in doubles (Z and M
// stay). The angle of Rotate is in degrees, clockwise, between 0 and 360.
#include <span>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/WksTypes.h"

namespace kv::engine {

enum class RotateRequest {
    Refused,   // outside 0 to 360 (360.5, -1) or not a number: the dialog stays open
    NoChange,  // 0 or 360: nothing turns and no undo step is made
    Turn,
};
RotateRequest ClassifyRotateAngle(double degrees);

// Offset: false (nothing moved) for 0, 0 or a value that is not finite.
bool OffsetShape(GeometryBuffer& shape, double dx, double dy);
bool IsNoOffset(double dx, double dy);

// Move To: the offset that takes the point shape to (x, y); false when the
// shape is not a single point.
bool MoveToOffset(const GeometryBuffer& point, double x, double y, double& dx, double& dy);

// Turns the shape clockwise about centre; false (nothing turned) unless
// ClassifyRotateAngle answers Turn.
bool RotateShapeClockwise(GeometryBuffer& shape, const WKSPoint& centre, double degrees);

// The centre of a shape's envelope, and of the combined envelope of several
// (the two axes of Rotate); false when there are no coordinates.
bool EnvelopeCentre(const GeometryBuffer& shape, WKSPoint& centre);
bool EnvelopeCentre(std::span<const GeometryBuffer> shapes, WKSPoint& centre);

}  // namespace kv::engine
