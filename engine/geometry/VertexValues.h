#pragma once
// Z and M for a shape the geometry engine computed from others. The engine
// keeps no M through its operations (and its offset curve no Z either), so
// the values are taken back from the shapes the result was made of.
#include <span>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// Gives result the Z and M its sources carry (each when any source carries
// it). A vertex at the place of a source vertex (equal X and Y) takes that
// vertex's values; any other vertex takes them interpolated along the
// nearest source segment, except a Z the engine computed itself, which is
// kept. Nothing changes when no source carries Z or M.
void CarryVertexValues(std::span<const GeometryBuffer* const> sources, GeometryBuffer& result);
void CarryVertexValues(const GeometryBuffer& source, GeometryBuffer& result);

}  // namespace kv::engine
