/*
 * Chooses the raster layer under a map point and reads the cells around that point into a
 * PixelSample. RasterLayerAt picks the layer; SamplePixels then settles the band, moves the point
 * into the raster's system, reads the square of cells and adds the renderer's reading of the
 * centre.
 */
#include "windows/PixelSample.h"

#include "common/layers/RasterLayerFunctions.h"
#include "common/layers/RasterPixel.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "common/layers/PointInLayerSystem.h"

using kv::com::ComPtr;

ComPtr<IRasterLayer> RasterLayerAt(IMap* map, ISpatialReference* displaySr, const WKSPoint& point)
{
    auto group = kv::com::query<ILayerGroup>(map);
    if (!group) return {};
    LayerArray layers;
    CountRasterLayers(group.get(), layers, true, true);
    for (const auto& layer : layers) {
        auto dataset = layer.query<IVovDataset>();
        auto extent = dataset ? dataset->extent(displaySr) : ComPtr<IEnvelope>();
        if (!extent || extent->isEmpty()) continue;
        // The extent was asked for in displaySr, so it compares directly with the point; a point
        // exactly on an edge counts as within.
        const WKSEnvelope e = extent->extent2D();
        if (point.x >= e.minx && point.x <= e.maxx && point.y >= e.miny && point.y <= e.maxy)
            return layer.query<IRasterLayer>();
    }
    return layers.empty() ? ComPtr<IRasterLayer>() : layers.front().query<IRasterLayer>();
}

bool SamplePixels(IRasterLayer* layer, ISpatialReference* displaySr, const WKSPoint& point, int32_t band,
                  int32_t radius, PixelSample& out)
{
    // Values of an earlier call are cleared first. After a false return the layer, its name or the
    // band fields may already be filled.
    out = PixelSample{};
    if (!layer) return false;
    out.layer = layer;
    if (auto m = kv::com::query<IMapLayer>(layer)) out.layerName = QString::fromStdString(m->title());
    ComPtr<IUnknown> raster = layer->raster();
    auto bands = raster.query<IRaster>();
    if (!bands) return false;
    out.bandCount = bands->bandCount();
    ComPtr<IRasterRenderer> renderer = layer->renderer();
    // Renderer bands count from 1: its band 3 becomes 2 here. A result still out of range ends as
    // band 0 below.
    if (band < 0 || band >= out.bandCount) band = renderer ? renderer->band(0) - 1 : 0;
    if (band < 0 || band >= out.bandCount) band = 0;
    out.band = band;
    // The conversion changes its argument, and ReadRasterPixel below still needs the point in
    // display coordinates.
    WKSPoint at = point;
    if (!PointToLayerSystem(raster.get(), displaySr, at)) return false;
    if (!kv::engine::readCellNeighbourhood(raster.get(), band, at.x, at.y, radius, out.cells)) return false;
    auto dataset = raster.query<IRasterDataset>();
    out.inside = out.cells.column >= 0 && out.cells.row >= 0 && out.cells.column < dataset->columns() &&
                 out.cells.row < dataset->rows();
    // The renderer's reading of the centre pixel, over the bands it draws.
    RasterPixelReading pixel;
    if (out.inside && ReadRasterPixel(layer, displaySr, point, pixel)) out.reading = std::move(pixel.rows);
    return true;
}
