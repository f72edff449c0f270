// The conversions of the marked layer in the map pane: its features to
// graphic elements of its map, its labels to a mapnote, and a mapnote layer
// to another geodatabase. The dialogs are the tools' module's.
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabels.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Whether the layer draws labels now: only those can become a mapnote.
bool labelsShown(IFeatureLayer* layer)
{
    ComPtr<ILayerLabels> labels = layer ? layer->labels() : ComPtr<ILayerLabels>();
    ComPtr<ILabelProperties> props = labels ? labels->properties() : ComPtr<ILabelProperties>();
    return props && props->enabled();
}

}  // namespace

LayerConversionServices& layerConversionServices()
{
    static LayerConversionServices services;
    return services;
}

bool CWorkSpaceBar::conversionCommandEnabled(int id, bool& known)
{
    known = true;
    const auto& services = layerConversionServices();
    ComPtr<IUnknown> layer = GetSelectedLayer();
    switch (id) {
    case ID_CONVERT_TO_GRAPHICS:
        return services.toGraphics && layer.query<IFeatureLayer>() && tree_->GetMapOfItem(layer.get());
    case ID_LAYER_CONVERT_TO_MAPNOTE:
        return services.toMapnote && labelsShown(layer.query<IFeatureLayer>().get()) &&
               !(services.isMapnote && services.isMapnote(layer.get()));
    case ID_LAYER_EXPORT_MAPNOTE:
        return services.exportMapnote && services.isMapnote && services.isMapnote(layer.get());
    default:
        known = false;
        return false;
    }
}

void CWorkSpaceBar::runConversionCommand(int id)
{
    const auto& services = layerConversionServices();
    ComPtr<IUnknown> layer = GetSelectedLayer();
    ComPtr<IUnknown> map = layer ? tree_->GetMapOfItem(layer.get()) : ComPtr<IUnknown>();
    switch (id) {
    case ID_CONVERT_TO_GRAPHICS:
        if (services.toGraphics && map) services.toGraphics(view(), map.get(), layer.get());
        break;
    case ID_LAYER_CONVERT_TO_MAPNOTE:
        if (services.toMapnote) services.toMapnote(view(), map.get(), layer.get());
        break;
    case ID_LAYER_EXPORT_MAPNOTE:
        if (services.exportMapnote) services.exportMapnote(view(), map.get(), layer.get());
        break;
    default:
        break;
    }
}
