#pragma once
// The extent a map shows, carried into another coordinate system: the part
// of it inside the new system's area of use, projected with curved edges
// taken in.
#include "engine/geometry/IGeometry.h"

namespace kv::engine {

// None when the extent cannot be carried over (no system on either side, or
// nothing of it lies where the new system can be used).
kv::com::ComPtr<IEnvelope> reprojectExtent(IEnvelope* extent, ISpatialReference* from, ISpatialReference* to);

}  // namespace kv::engine
