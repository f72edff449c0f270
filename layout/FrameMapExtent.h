#pragma once
// The extents a map frame on the page takes from the map tools used on it.
#include "engine/geometry/WksTypes.h"

namespace kv::layout {

// The frame's new map extent after a Zoom In, Zoom Out or Pan (the map view's
// tool ids) from start to end (map points of the frame's map). A click (no
// movement on an axis) zooms that axis by 0.8 or 1.25 about the point; a box
// zooms in to the box, or out so that the current extent fits into the box;
// a pan moves the extent by the drag, keeping the scale.
WKSEnvelope MapToolExtent(int tool, const WKSEnvelope& current, WKSPoint start, WKSPoint end, bool sameX, bool sameY);

}  // namespace kv::layout
