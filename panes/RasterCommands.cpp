// The raster layer commands of the map pane's context menus: zoom so that
// one cell of the marked raster covers one screen pixel, and export it; and
// the export of a feature layer's features.
#include "document/CKestrava3View.h"
#include "document/RasterResolution.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/ILayerTools.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// The one marked layer when it is a feature layer.
ComPtr<IFeatureLayer> onlyMarkedFeatureLayer(CWorkSpaceBar& pane)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (pane.CollectSelectedLayers(&layers) != 1 || layers.size() != 1) return {};
    return layers.front().query<IFeatureLayer>();
}

// The one marked layer when it is a raster layer.
ComPtr<IRasterLayer> onlyMarkedRaster(CWorkSpaceBar& pane)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (pane.CollectSelectedLayers(&layers) != 1 || layers.size() != 1) return {};
    return layers.front().query<IRasterLayer>();
}
}  // namespace

bool CWorkSpaceBar::rasterCommandEnabled(int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        return CanZoomToRasterResolution(GetSelectedLayer().query<IRasterLayer>().get(), view());
    case ID_LAYER_EXPORT_RASTER:
        return layerTools().offered() && onlyMarkedRaster(*this);
    case ID_LAYER_EXPORT_FEATURES:
        return layerTools().offered() && onlyMarkedFeatureLayer(*this);
    default:
        known = false;
        return false;
    }
}

void CWorkSpaceBar::runRasterCommand(int id)
{
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        ZoomToRasterResolution(GetSelectedLayer().query<IRasterLayer>().get(), view());
        break;
    case ID_LAYER_EXPORT_RASTER:
        if (auto layer = onlyMarkedRaster(*this)) layerTools().exportRaster(layer.get(), {});
        break;
    case ID_LAYER_EXPORT_FEATURES:
        if (auto layer = onlyMarkedFeatureLayer(*this)) layerTools().exportFeatures(layer.get(), view());
        break;
    default:
        break;
    }
}
