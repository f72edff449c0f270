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

// The graphics drawn on the map go to drawings as they are read, and the
// extent (left, top, right, bottom) the old map view showed to extent as soon
// as it is read: a record that breaks off keeps what was read before the
// break (the extent too when only the view's dropped settings after it are
// damaged), and the archive error leaves.
void readLegacyMapView(LegacyStream& in, std::vector<LegacyDrawObject>& drawings,
                       std::optional<LegacyRectangle>& extent);

// Whether an extent can be zoomed to: finite, with width and height.
bool legacyExtentUsable(const LegacyRectangle& r);

}  // namespace kv::legacy
