#pragma once
// The old map view's record, which follows the layers (and one rectangle)
// in an old project: the graphics drawn on the map, two values, the extent the
// map was shown at, and settings of the old view that are read and dropped.
#include <optional>
#include <vector>

#include "legacy/LegacyDrawObjects.h"
#include "legacy/LegacyGeometry.h"

namespace kv::legacy {

class LegacyStream;

// The extent (left, top, right, bottom) the old map view showed; the
// graphics drawn on the map go to drawings as they are read (a record that
// breaks off keeps those before the break, and the archive error leaves).
LegacyRectangle readLegacyMapView(LegacyStream& in, std::vector<LegacyDrawObject>& drawings);

// Whether an extent can be zoomed to: finite, with width and height.
bool legacyExtentUsable(const LegacyRectangle& r);

}  // namespace kv::legacy
