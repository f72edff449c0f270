#pragma once
// The corner that closes a polygon sketch at right angles: where the line
// through the first vertex, square to the first segment, meets the line
// through the last vertex, square to the last segment.
#include <optional>

#include "engine/geometry/IGeometry.h"

namespace kv::editing {

// p0, p1: the first two vertices; pm, pl: the last but one and the last.
// None when the two end segments are parallel (both vertical and both
// horizontal included): their square lines never meet.
std::optional<WKSPoint> ComputeSquareCorner(const WKSPoint& p0, const WKSPoint& p1, const WKSPoint& pl,
                                            const WKSPoint& pm);

}  // namespace kv::editing
