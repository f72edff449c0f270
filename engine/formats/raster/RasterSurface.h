#pragma once
// Elevation, slope and aspect of an elevation raster at a point.
#include <cmath>
#include <limits>

#include "engine/data/IRaster.h"

namespace kv::engine {

struct SurfaceSample {
    // NaN where the point has no elevation (outside the raster, no data).
    double elevation = std::numeric_limits<double>::quiet_NaN();
    // Radians from the horizontal.
    double slope = std::numeric_limits<double>::quiet_NaN();
    // Radians clockwise from north of the downhill direction, 0 to 2 pi;
    // a flat cell has -1 degree (in radians), as slope maps mark flat ground.
    double aspect = std::numeric_limits<double>::quiet_NaN();
};

// The surface of band 0 of raster (IRasterDataset, IRaster, IVovDataset) at
// map point x, y of the raster's system: the elevation of the cell there,
// slope and aspect by Horn's weighted differences over its 3 x 3 cells
// (neighbours outside the raster or without data count as the centre). The
// cell sizes of a raster in degrees are turned into metres at the cell's
// latitude; elevations count in the raster's linear unit (metres for
// degrees).
SurfaceSample surfaceAt(IUnknown* raster, double x, double y);

}  // namespace kv::engine
