// The selection, selectability and label commands of a feature layer's row
// in the map pane: zoom or pan to its selected features, select all, clear or
// switch its selection, make it the only selectable layer of its map, and
// switch its labels on and off.
#include "common/data/DisplayField.h"
#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplayTransformation.h"

#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "panes/CKvMapContent.h"
#include "panes/MapContentsSite.h"
#include "panes/SelectionCommands.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace kv::panes {

bool SelectionCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_LAYER_ZOOM_TO_SELECTED_FEATURES:
    case ID_LAYER_PAN_TO_SELECTED_FEATURES:
    case ID_LAYER_CLEAR_SELECTION:
    case ID_LAYER_SWITCH_SELECTION: {
        if (site.frame && !site.frame->IsNavigationEnabled(id)) return false;
        auto selection = site.markedObject().query<IFeatureSelection>();
        return selection && site.markedObject().query<IFeatureLayer>() && selection->count() > 0;
    }
    case ID_LAYER_SELECT_ALL_FEATURES:
    case ID_LAYER_MAKE_ONLY_SELECTABLE:
    case ID_LAYER_LABEL_FEATURES:
        return true;
    default:
        known = false;
        return false;
    }
}

bool SelectionCommandChecked(const MapContentsSite& site, int id)
{
    if (id != ID_LAYER_LABEL_FEATURES) return false;
    auto layer = site.markedObject().query<IFeatureLayer>();
    ComPtr<ILayerLabels> labels = layer ? layer->labels() : ComPtr<ILayerLabels>();
    ComPtr<ILabelProperties> props = labels ? labels->properties() : ComPtr<ILabelProperties>();
    return props && props->enabled();
}

void RunSelectionCommand(MapContentsSite& site, int id)
{
    ComPtr<IUnknown> selected = site.markedObject();
    auto layer = selected.query<IFeatureLayer>();
    auto selection = selected.query<IFeatureSelection>();
    CKestrava3View* v = site.mapView();
    switch (id) {
    case ID_LAYER_ZOOM_TO_SELECTED_FEATURES:
    case ID_LAYER_PAN_TO_SELECTED_FEATURES: {
        ComPtr<IEnvelope> e = layer && v ? GetLayerSelectionEnvelope(layer.get()) : ComPtr<IEnvelope>();
        if (!e) return;
        if (id == ID_LAYER_ZOOM_TO_SELECTED_FEATURES) {
            v->ZoomToGeometry(e.get(), true);
            site.refreshMap();
            return;
        }
        // The centre in the map's system.
        ComPtr<IGeometry> shown(e.query<IGeometry>());
        if (auto t = v->displayTransformation())
            if (auto sr = t->spatialReference(); sr && e->spatialReference()) shown = e->project(sr.get());
        const WKSEnvelope c = shown ? shown->extent2D() : WKSEnvelope{};
        if (shown) v->PanToPoint((c.minx + c.maxx) / 2, (c.miny + c.maxy) / 2);
        return;
    }
    case ID_LAYER_SELECT_ALL_FEATURES:
        if (selection && layer) selection->select(nullptr, kSelectAdd);
        site.refreshMap();
        return;
    case ID_LAYER_CLEAR_SELECTION:
        if (!selection) return;
        selection->clear();
        site.refreshMap();
        return;
    case ID_LAYER_SWITCH_SELECTION:
        if (!selection) return;
        selection->select(nullptr, kSelectInvert);
        site.refreshMap();
        return;
    case ID_LAYER_MAKE_ONLY_SELECTABLE: {
        if (!selection || !site.tree) return;
        auto group = site.tree->GetMapOfItem(selected.get()).query<ILayerGroup>();
        if (!group) return;
        LayerArray all;
        // Members of group layers and hidden layers too; groups keep their own setting.
        CollectLayers(group.get(), all, true, false, true);
        for (const auto& l : all)
            if (auto s = l.query<IFeatureSelection>()) s->setSelectable(false);
        selection->setSelectable(true);
        // An open Selection Options window of this map lists the flags anew,
        // so that it never writes its old boxes back.
        if (CKestrava3View* view = site.mapView()) {
            auto map = group.query<IMap>();
            if (QObject* options = view->followers().selectionOptions(); map && view->IsActiveMap(map.get()) && options)
                kv::framework::sendMessage(options, kv::framework::WM_KV_SELECTION_CHANGED);
            view->SetDocumentModified();
        }
        return;
    }
    case ID_LAYER_LABEL_FEATURES: {
        if (!layer) return;
        ComPtr<ILayerLabels> labels = layer->labels();
        ComPtr<ILabelProperties> props = labels ? labels->properties() : ComPtr<ILabelProperties>();
        // Every layer starts with a switched-off label object naming no field:
        // that one has never been set up and is made anew. Any other (also one
        // switched on without a field, as for a layer without fields) flips.
        if (props && (props->enabled() || !props->fieldName().empty())) {
            props->setEnabled(!props->enabled());
        } else {
            auto made = kv::com::make<kv::engine::LabelProperties>();
            made->setEnabled(true);
            if (ComPtr<IUnknown> placement = kv::engine::makeLabelPlacement(layer->geometryKind()))
                made->setPlacement(placement.get());
            made->setFieldName(DefaultLabelField(layer.get()));
            auto fresh = kv::com::make<kv::engine::LayerLabels>();
            fresh->setProperties(static_cast<ILabelProperties*>(made.get()));
            layer->setLabels(static_cast<ILayerLabels*>(fresh.get()));
        }
        site.refreshMap();
        if (v) v->SetDocumentModified();
        return;
    }
    default:
        return;
    }
}

}  // namespace kv::panes
