#pragma once
// Moving a vertex of a line with the line stretched proportionately: the
// other vertices follow the moved one by the share of the line's length that
// lies between them and the end on their side, so the ends stay where they
// are (unless the moved vertex is one) and the line keeps its shape.
#include <cstddef>

#include "engine/geometry/WksTypes.h"

namespace kv::engine {

// The program-wide choice (the Options sheet's Editing page); off at start.
void setStretchWhenVertexMoves(bool on);
bool stretchWhenVertexMoves();

// The path `from` (count vertices) with vertex `moved` taken to `to` and the
// others stretched after it, into `out` (count vertices; may be `from`).
void stretchPathToVertex(const WKSPoint* from, size_t count, size_t moved, WKSPoint to, WKSPoint* out);

}  // namespace kv::engine
