// The raster layer commands of the map pane's context menus: zoom so that
// one cell of the marked raster covers one screen pixel, and export it; and
// the export of a feature layer's features.
#include "document/CKestrava3View.h"
#include "document/RasterResolution.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/CKvMapContent.h"
#include "panes/ILayerTools.h"
#include "panes/MapContentsSite.h"
#include "panes/RasterCommands.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// The one marked layer when it is a feature layer.
ComPtr<IFeatureLayer> onlyMarkedFeatureLayer(const kv::panes::MapContentsSite& site)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (site.markedLayers(&layers) != 1 || layers.size() != 1) return {};
    return layers.front().query<IFeatureLayer>();
}

// The one marked layer when it is a raster layer.
ComPtr<IRasterLayer> onlyMarkedRaster(const kv::panes::MapContentsSite& site)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (site.markedLayers(&layers) != 1 || layers.size() != 1) return {};
    return layers.front().query<IRasterLayer>();
}
}  // namespace

namespace kv::panes {

bool RasterCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        return CanZoomToRasterResolution(site.markedObject().query<IRasterLayer>().get(), site.mapView());
    case ID_LAYER_EXPORT_RASTER:
        return layerTools().offered() && onlyMarkedRaster(site);
    case ID_LAYER_EXPORT_FEATURES:
        return layerTools().offered() && onlyMarkedFeatureLayer(site);
    default:
        known = false;
        return false;
    }
}

void RunRasterCommand(MapContentsSite& site, int id)
{
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        ZoomToRasterResolution(site.markedObject().query<IRasterLayer>().get(), site.mapView());
        break;
    case ID_LAYER_EXPORT_RASTER:
        if (auto layer = onlyMarkedRaster(site)) layerTools().exportRaster(layer.get(), {});
        break;
    case ID_LAYER_EXPORT_FEATURES:
        if (auto layer = onlyMarkedFeatureLayer(site)) layerTools().exportFeatures(layer.get(), site.mapView());
        break;
    default:
        break;
    }
}

}  // namespace kv::panes
