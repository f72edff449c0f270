#pragma once
// Shapes GEOS finds invalid (a ring that crosses or touches itself, a bow
// tie, a spike) made valid the way GEOS's MakeValid does, so that a tool
// compares, overlays or buffers them instead of failing on them or losing
// them. Callers count the repairs and say so in their message.
#include "engine/geometry/GeosBridge.h"

namespace kv::engine::geos {

// Replaces g by its repair when GEOS finds it invalid and answers true. The
// repair keeps the parts of the shape's own dimension (an area stays an
// area: a part that collapsed to a line is left out), so that predicates and
// overlays take it as they took the shape. A valid or empty shape, or one
// GEOS cannot repair, stays as it is (false).
bool RepairInvalid(GeomPtr& g);

}  // namespace kv::engine::geos
