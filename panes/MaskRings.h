#pragma once
// The clipping rings of a map frame: closed and clockwise in map coordinates,
// as the map view clips its drawing to them.
#include <cstdint>
#include <vector>

#include "document/CMapFrameData.h"
#include "engine/geometry/IGeometry.h"

// Checks a ring of at least 3 points and makes it a mask ring: a
// counter-clockwise ring is turned clockwise, an open one is closed. False
// (ring unchanged) for fewer than 3 points or a ring that encloses no area.
bool ValidateMaskRing(std::vector<WKSPoint>& ring);

// The ring of an envelope's outline, checked as above; false for an empty or
// flat envelope.
bool EnvelopeMaskRing(const WKSEnvelope& extent, std::vector<WKSPoint>& ring);

// Rings of a shape appended to the mask lists. Every polygon's outer ring
// becomes clockwise and its holes counter-clockwise, whichever way they ran,
// so that holes stay holes. False (nothing appended) when the shape's first
// ring does not enclose an area. firstRingOnly keeps only that ring.
bool AppendShapeMaskRings(IGeometry* shape, bool firstRingOnly, std::vector<MaskPoint>& points,
                          std::vector<int32_t>& counts);
// Appends one checked ring.
void AppendMaskRing(const std::vector<WKSPoint>& ring, std::vector<MaskPoint>& points, std::vector<int32_t>& counts);

// A map moved into another coordinate system keeps its clipping rings, kept
// extent and Full Extent extent in place: they are projected with it. What
// cannot be projected stays as it was.
void ReprojectDisplayConstraints(CMapFrameData& frame, ISpatialReference* from, ISpatialReference* to);
