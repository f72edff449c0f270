// The map contents pane's New Feature Layer command.
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/ITableSource.h"
#include "panes/CKvMapContent.h"
#include "panes/CKvMCC.h"
#include "panes/CNewLayerDlg.h"
#include "panes/MapContentsSite.h"
#include "panes/NewFeatureLayer.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace kv::panes {

// Runs the dialog, wraps the data set it created in a feature layer, adds that to the marked map
// or group, and only then sets the field aliases and updates the window. Nothing is added when the
// marked object is no layer group or the dialog made no class.
void NewFeatureLayer(MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    // Taken before the dialog opens, so the layer goes to the row that was marked when the command
    // started.
    ComPtr<IUnknown> selected = site.markedObject();
    auto collection = selected.query<ILayerGroup>();
    ComPtr<IMap> activeMap = v ? v->GetActiveMap() : ComPtr<IMap>();
    CNewLayerDlg dlg(activeMap.get(), site.pane);
    if (dlg.DoModal() != kv::framework::IDOK) return;
    if (!collection || !dlg.createdClass) return;

    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(dlg.createdClass.get());
    auto mapLayer = layer.query<IMapLayer>();
    const std::string name = dlg.layerName.toStdString();
    mapLayer->setName(name);
    mapLayer->setTitle(name);
    AddLayerToMap(mapLayer.get(), collection.get());

    if (auto infos = layer.query<IFieldInfos>()) {
        auto fields = dlg.createdClass->fields();
        // Field i of the class is paired with entry i of the layer's field infos; a pair with
        // either side missing is skipped.
        for (int32_t i = 0; fields && i < fields->count(); ++i) {
            auto field = fields->field(i);
            auto info = infos->entry(i);
            if (!field || !info) continue;
            // Aliases are looked up by field name. With POP recorded as Population the layer shows
            // Population; a field without a record shows its own name.
            const auto recorded = dlg.fieldAliases.find(field->name());
            info->setAlias(recorded != dlg.fieldAliases.end() ? recorded->second : field->name());
        }
    }
    // A map's node hears of the layer from the map; a group's node is rebuilt.
    if (selected.query<IGroupLayer>()) RefreshContentsControl(site.control.get(), selected.get());
    if (v) v->SetDocumentModified();
    // The new layer is there to be edited: the Editor toolbar shows.
    if (CKvDToolBar* editor = site.frame ? site.frame->toolBar(kv::ids::IDR_EDITOR_TOOLBAR) : nullptr; editor && editor->isHidden()) {
        // The frame's layout is worked out again only when the toolbar was hidden before.
        editor->show();
        site.frame->RecalcLayout();
    }
}

}  // namespace kv::panes
