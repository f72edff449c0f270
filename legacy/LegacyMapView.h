#pragma once
// The old map view's record, which follows the layers (and one rectangle)
// in an old project: the graphics drawn on the map, two values, the extent the
// map was shown at, and settings of the old view that are read and dropped.
#include <QStringList>
#include <optional>

#include "legacy/LegacyGeometry.h"

namespace kv::legacy {

class LegacyStream;

// The extent (left, top, right, bottom) the old map view showed. None when
// the view holds graphics drawn on the map: those records cannot be read
// here, so nothing after them is reached; a line for the user says so.
std::optional<LegacyRectangle> readLegacyMapView(LegacyStream& in, QStringList& leftOut);

// Whether an extent can be zoomed to: finite, with width and height.
bool legacyExtentUsable(const LegacyRectangle& r);

}  // namespace kv::legacy
