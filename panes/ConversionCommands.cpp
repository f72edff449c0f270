// The conversions of the marked layer in the map pane: its features to
// graphic elements of its map, its labels to a mapnote, and a mapnote layer
// to another geodatabase. The dialogs are the tools' module's.
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabels.h"
#include "panes/CKvMapContent.h"
#include "panes/ConversionCommands.h"
#include "panes/ILayerTools.h"
#include "panes/MapContentsSite.h"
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

namespace kv::panes {

bool ConversionCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = true;
    ILayerTools& tools = layerTools();
    ComPtr<IUnknown> layer = site.markedObject();
    switch (id) {
    case ID_CONVERT_TO_GRAPHICS:
        return tools.offered() && layer.query<IFeatureLayer>() && site.tree->GetMapOfItem(layer.get());
    case ID_LAYER_CONVERT_TO_MAPNOTE:
        return tools.offered() && labelsShown(layer.query<IFeatureLayer>().get()) && !tools.isMapnote(layer.get());
    case ID_LAYER_EXPORT_MAPNOTE:
        return tools.offered() && tools.isMapnote(layer.get());
    default:
        known = false;
        return false;
    }
}

void RunConversionCommand(MapContentsSite& site, int id)
{
    ILayerTools& tools = layerTools();
    ComPtr<IUnknown> layer = site.markedObject();
    ComPtr<IUnknown> map = layer ? site.tree->GetMapOfItem(layer.get()) : ComPtr<IUnknown>();
    switch (id) {
    case ID_CONVERT_TO_GRAPHICS:
        if (map) tools.convertToGraphics(site.mapView(), map.get(), layer.get());
        break;
    case ID_LAYER_CONVERT_TO_MAPNOTE:
        tools.convertToMapnote(site.mapView(), map.get(), layer.get());
        break;
    case ID_LAYER_EXPORT_MAPNOTE:
        tools.exportMapnote(site.mapView(), map.get(), layer.get());
        break;
    default:
        break;
    }
}

}  // namespace kv::panes
