#pragma once
// The pixel of a raster layer under a map point, band by band and as the
// layer's renderer reads it: what the identify pane, the map tip and the
// pixel viewer show of a raster.
#include <QString>
#include <utility>
#include <vector>

#include "engine/geometry/WksTypes.h"

struct IRasterLayer;
struct ISpatialReference;

struct RasterPixelReading {
    // The value of each band the renderer draws, in its channel order (0
    // for a band without data there); bands the raster lacks are left out.
    std::vector<double> values;
    // 0-based band of values[0].
    int32_t firstBand = -1;
    // Some band has no data at the point (or the point is off the raster).
    bool noData = false;
    // The renderer draws three bands as red, green and blue.
    bool rgb = false;
    // The renderer's labelled values (caption, text), when the pixel has
    // data and the renderer reads pixels.
    std::vector<std::pair<QString, QString>> rows;
};

// Reads the pixel of layer under point (in displaySr; none: the raster's
// own system). False when the layer has no raster or renderer, the point
// cannot be projected into the raster's system, or no band the renderer
// draws exists.
bool ReadRasterPixel(IRasterLayer* layer, ISpatialReference* displaySr, const WKSPoint& point,
                     RasterPixelReading& out);
