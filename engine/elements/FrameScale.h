#pragma once
// The scale at which a map-frame element shows its map: ground metres per
// page unit (millimetre). On a projected map the map's linear unit gives the
// metres; on a geographic map a degree of longitude is measured on the
// map's ellipsoid at the latitude of the frame's centre, so a scale bar is
// right east-west across the middle of the frame.
#include "engine/elements/IElements.h"

namespace kv::engine {

// 0 when the element is no map frame or shows nothing.
double GroundMetresPerPageUnit(IMapElement* frame);
// Metres per map unit east-west at a latitude (in the map's angular unit,
// geographic maps only; other maps ignore it).
double GroundMetresPerMapUnit(ISpatialReference* sr, double latitude);
// The largest 1, 2, 2.5 or 5 times a power of ten not above the value (0 for
// values that are not positive and finite).
double RoundDownToNiceNumber(double value);

}  // namespace kv::engine
