#pragma once
// Rings that carry no mark of shell or hole (the parts of an edit sketch)
// grouped into polygons by how they nest: a ring lying inside an even number
// of other rings is a shell, one inside an odd number a hole of the smallest
// ring around it. Orientation is not looked at: users draw either way round.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geometry/WksTypes.h"

namespace kv::engine {

// For each ring (closing vertex optional), the index of the shell it belongs
// to: its own index for a shell, the surrounding shell's for a hole.
std::vector<int32_t> nestRings(std::span<const std::span<const WKSPoint>> rings);

}  // namespace kv::engine
