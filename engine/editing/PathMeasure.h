#pragma once
// Where a line meets a segment, as parameters along each. Measuring along
// paths (positions, pieces, Z and M between vertices) is in SketchLinework.
#include "engine/geometry/WksTypes.h"

namespace kv::engine {

// Where the line a + t (dx, dy) meets the segment c-d at c + u (d - c): false
// when they are parallel.
bool CrossParameters(const WKSPoint& a, double dx, double dy, const WKSPoint& c, const WKSPoint& d, double& t,
                     double& u);

}  // namespace kv::engine
