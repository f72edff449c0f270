#pragma once
// Buffer, Intersect, Union and Clip of shapes through the geometry engine.
// An empty result is "no result" (false), never an error; input the engine
// rejects raises the geometry operator's COM error.
#include <span>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The buffer at a distance (negative shrinks areas); false for a distance of
// 0 (Buffer then does nothing) or an empty result.
bool BufferShape(const GeometryBuffer& shape, double distance, GeometryBuffer& out);

// Intersect and Union: the first shape folded with each further one in
// order; a fold step with no result leaves the accumulation as it was.
// taken counts the steps that gave a result; false when none did.
enum class OverlayFold { Intersect, Union };
bool FoldShapes(std::span<const GeometryBuffer> shapes, OverlayFold mode, GeometryBuffer& out, size_t* taken = nullptr);

// Clip of one polygon shape by a cutter: Discard keeps what lies outside the
// cutter, Preserve what lies inside. Untouched: the shape does not meet the
// cutter (nothing to write); Changed: out is the new shape; Emptied: nothing
// is left (the feature is to be deleted).
enum class ClipMode { Discard, Preserve };
enum class ClipOutcome { Untouched, Changed, Emptied };
ClipOutcome ClipShape(const GeometryBuffer& shape, const GeometryBuffer& cutter, ClipMode mode, GeometryBuffer& out);

}  // namespace kv::engine
