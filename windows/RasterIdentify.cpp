// The pixel of a raster layer under an identified point, band by band and as
// the layer's renderer reads it, with its raster attribute row.
#include "windows/RasterIdentify.h"

#include "common/layers/RasterPixel.h"
#include "common/layers/RasterValueLabels.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/raster/RasterAttributeRow.h"

std::optional<LayerIdentifyResult> IdentifyRasterLayer(IRasterLayer* layer, const WKSPoint& point,
                                                       ISpatialReference* displaySr, bool isPoint)
{
    RasterPixelReading pixel;
    if (!ReadRasterPixel(layer, displaySr, point, pixel)) return std::nullopt;
    LayerIdentifyResult result;
    result.item = std::make_unique<CIdentityItem>();
    CIdentityItem& item = *result.item;
    item.kind = IdentityKind::Raster;
    item.raster = layer->raster();
    if (isPoint) item.point = point;
    // No data says so for any renderer, RGB included: "RGB" alone would
    // hide that the pixel has nothing to show.
    result.nodeText = pixel.noData ? "NoData" : pixel.rgb ? "RGB" : RasterNumberText(pixel.values.front()).toStdString();
    if (!pixel.noData && !pixel.rgb) item.cellValue = pixel.values.front();
    if (pixel.noData || pixel.rows.empty()) return result;
    for (const auto& [caption, text] : pixel.rows) {
        item.captions.push_back(caption.toStdString());
        item.values.push_back(text.toStdString());
    }
    // The attribute row of the pixel's own value.
    kv::engine::rasterAttributeRow(item.raster.get(), pixel.firstBand, pixel.values.front(), item.captions,
                                   item.values);
    return result;
}
