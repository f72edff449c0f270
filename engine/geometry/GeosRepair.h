#pragma once
// Shapes GEOS finds invalid (a ring that crosses or touches itself, a bow
// tie, a spike) made valid the way GEOS's MakeValid does, so that a tool
// compares, overlays or buffers them instead of failing on them or losing
// them. Callers count the repairs and say so in their message.
#include "engine/geometry/GeosBridge.h"

namespace kv::engine::geos {

enum class RepairOutcome { Valid, Repaired, Impossible };

// Replaces g by its repair when GEOS finds it invalid (or cannot tell). The
// repair keeps the parts of the given dimension (0 points, 1 lines, 2 areas;
// -1: the shape's own), so that predicates and overlays take it as they took
// the shape: an area stays an area and a part that collapsed to a line is
// left out. A repair that keeps nothing of that dimension is Impossible and
// leaves g as it was; a valid or empty shape is Valid.
RepairOutcome repairInvalid(GeomPtr& g, int dimension = -1);

// The same, answering only whether g was replaced.
inline bool RepairInvalid(GeomPtr& g) { return repairInvalid(g) == RepairOutcome::Repaired; }

}  // namespace kv::engine::geos
