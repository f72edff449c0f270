#pragma once
// An old image layer made into today's raster layer with the renderer of the
// same look.
#include <QStringList>

#include "engine/carto/IMapLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "legacy/LegacyImageLayer.h"
#include "legacy/LegacyLayers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// The renderer a record stands for; what it cannot show as stored goes into
// `notes` (without the layer's name). None for a record that sets nothing.
// Histogram stretches read the bands of the raster at `rasterPath` (none:
// the stretch runs from each band's minimum to maximum, said in `notes`). A
// band index past the raster's `bandCount` bands (0: not known) is drawn from
// band 1 and named, keeping the rest of the renderer.
kv::com::ComPtr<IRasterRenderer> makeLegacyImageRenderer(const LegacyImageRenderer& r, QStringList& notes,
                                                         const QString& rasterPath = {}, int32_t bandCount = 0);

// The break points of an old piecewise stretch: inputs and outputs truncated
// toward zero to whole numbers.
std::vector<RasterCurvePoint> legacyBreakPoints(const std::vector<LegacyPoint>& points);
// Data that cannot be opened leaves the layer with its path, saying so.
kv::com::ComPtr<IMapLayer> makeLegacyImageLayer(const LegacyLayerNode& node, QStringList& leftOut);

}  // namespace kv::legacy
