/*
 * Reads the raster value under a map point for each channel of the layer's renderer, then has the
 * renderer's interpreter turn the values into labelled rows. The reading is reset first, so a
 * failed call leaves nothing from an earlier one.
 */
#include "common/layers/RasterPixel.h"

#include "common/layers/PointInLayerSystem.h"
#include "common/layers/RasterValueLabels.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IRaster.h"

using kv::com::ComPtr;

bool ReadRasterPixel(IRasterLayer* layer, ISpatialReference* displaySr, const WKSPoint& point,
                     RasterPixelReading& out)
{
    out = RasterPixelReading{};
    if (!layer) return false;
    ComPtr<IUnknown> raster = layer->raster();
    auto bands = raster.query<IRaster>();
    ComPtr<IRasterRenderer> renderer = layer->renderer();
    if (!bands || !renderer) return false;
    // A copy is projected, so the caller's point stays in display coordinates.
    WKSPoint at = point;
    if (!PointToLayerSystem(raster.get(), displaySr, at)) return false;
    out.rgb = renderer.query<IRasterRGBRenderer>() != nullptr;
    for (int32_t i = 0; i < renderer->channelCount(); ++i) {
        // Renderer bands count from 1 and raster bands from 0: band 3 is read at index 2.
        const int32_t index = renderer->band(i) - 1;
        if (index < 0 || index >= bands->bandCount()) continue;
        const std::optional<double> v = bands->band(index)->valueAt(at.x, at.y);
        if (!v) out.noData = true;
        if (out.firstBand < 0) out.firstBand = index;
        // A missing value is stored as 0 to keep its place; noData tells it from a real zero.
        out.values.push_back(v.value_or(0));
    }
    if (out.values.empty()) return false;
    // The renderer reads all its channels; one whose band the raster lacks
    // leaves it without a reading.
    auto interpreter = renderer.query<IRasterValueInterpreter>();
    // Still a successful reading, only without rows.
    if (out.noData || !interpreter || static_cast<int32_t>(out.values.size()) != renderer->channelCount()) return true;
    for (const RasterLabelledValue& v : interpreter->interpret(out.values.data(), static_cast<int32_t>(out.values.size())))
        out.rows.emplace_back(GetRasterValueLabel(v.kind), RasterValueText(v.kind, v.value));
    return true;
}
