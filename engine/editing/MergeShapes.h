#pragma once
// The geometry of Merge: the union of the selected shapes, cleaned of
// degenerate polygons first, with line pieces joined end to end. The feature
// the user chose keeps its identifier and values; the caller gives it the
// merged shape and deletes the others.
#include <span>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The union of shapes[chosen] with every other shape, in order (a step
// without a result is skipped). Polygons whose outer ring has 3 points or
// fewer are dropped first. When the union is a set of lines, lines that meet
// end to end (exactly equal coordinates) are joined into one line each, the
// shared point once; a joined line runs the way the chosen shape runs where
// it follows it. False when there is no result.
bool MergeShapes(std::span<const GeometryBuffer> shapes, size_t chosen, GeometryBuffer& out);

// Lines of a multi-line shape joined into chains where their ends meet
// (exactly equal X and Y), one LineString per chain (a MultiLineString when
// several remain); Z and M are carried. False when no two ends meet.
bool JoinLinePieces(const GeometryBuffer& lines, GeometryBuffer& out);

}  // namespace kv::engine
