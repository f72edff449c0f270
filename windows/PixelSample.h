#pragma once
// The pixel values of a raster layer around a map point: what the pixel
// viewer shows.
#include <QString>
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "engine/formats/raster/RasterNeighbourhood.h"
#include "engine/geometry/WksTypes.h"

struct IMap;
struct IRasterLayer;
struct ISpatialReference;

struct PixelSample {
    kv::com::ComPtr<IRasterLayer> layer;  // none: the map shows no raster layer
    QString layerName;
    int32_t bandCount = 0;
    int32_t band = 0;  // 0-based, the band of cells
    bool inside = false;  // the point lies on a cell of the raster
    kv::engine::CellNeighbourhood cells;
    // The renderer's reading of the centre pixel ("Red" -> "19", ...);
    // empty when the pixel has no data or lies outside.
    std::vector<std::pair<QString, QString>> reading;
};

// The top-most visible raster layer of map whose extent holds the point
// (in displaySr), else the top-most visible raster layer; none without one.
kv::com::ComPtr<IRasterLayer> RasterLayerAt(IMap* map, ISpatialReference* displaySr, const WKSPoint& point);

// The cells of band (0-based; -1 or out of range: the band the renderer
// draws first) of layer in the square of side 2 * radius + 1 centred on the
// cell under point (in displaySr), and the renderer's reading of the centre
// pixel over all its bands. False when the point has no place in the
// raster's system or the layer has no raster.
bool SamplePixels(IRasterLayer* layer, ISpatialReference* displaySr, const WKSPoint& point, int32_t band,
                  int32_t radius, PixelSample& out);
