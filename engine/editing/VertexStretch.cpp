/*
 * Spreads the move of one vertex over its line by length along the path, and holds the on/off
 * choice, which stretchPathToVertex itself does not read.
 */
#include "engine/editing/VertexStretch.h"

#include <cmath>
#include <vector>

namespace kv::engine {

namespace {
bool stretchOn = false;
}  // namespace

void setStretchWhenVertexMoves(bool on) { stretchOn = on; }
bool stretchWhenVertexMoves() { return stretchOn; }

void stretchPathToVertex(const WKSPoint* from, size_t count, size_t moved, WKSPoint to, WKSPoint* out)
{
    if (!from || !out || moved >= count) return;
    // Length along the path from its first vertex to each vertex.
    std::vector<double> along(count, 0.0);
    // Measured in full before the output loop, because out may be the same array as from.
    for (size_t i = 1; i < count; ++i)
        along[i] = along[i - 1] + std::hypot(from[i].x - from[i - 1].x, from[i].y - from[i - 1].y);
    const double dx = to.x - from[moved].x, dy = to.y - from[moved].y;
    const double before = along[moved];
    const double after = along[count - 1] - along[moved];
    for (size_t i = 0; i < count; ++i) {
        // With vertices at lengths 0, 5, 10 and 20 and the third one moved, the shares are 0, 0.5,
        // 1 and 0. A side of zero length gets 0 instead of a division by zero.
        double share = 1.0;
        if (i < moved)
            share = before > 0 ? along[i] / before : 0.0;
        else if (i > moved)
            share = after > 0 ? (along[count - 1] - along[i]) / after : 0.0;
        out[i] = WKSPoint{from[i].x + dx * share, from[i].y + dy * share};
    }
}

}  // namespace kv::engine
