#pragma once
// The length of one coordinate unit of a spatial reference, in metres.
#include "engine/geometry/ISpatialReference.h"

// 1 for null or for a reference that is neither projected nor geographic; the
// linear unit of a projected system; one angular unit along the equator of a
// geographic system's ellipsoid. A missing datum, ellipsoid or unit raises the
// invalid-pointer COM error; failed calls raise their interface's error.
double GetMetersPerMapUnit(ISpatialReference* spatialReference);
