// The map pane's commands that put layers into a map or group layer and take
// them out: New Group Layer, Add Layer, the recent-layer list and Remove,
// with the rule that offers a layer's properties.
#include <QFileInfo>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "document/SourceOpenedOnWorker.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IMap.h"
#include "panes/CKvMapContent.h"
#include "panes/CKvMCC.h"
#include "panes/LayerAddCommands.h"
#include "panes/MapContentsSite.h"
#include "panes/TreeFunctions.h"
#include "platform/com/Activation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
enum : int {
    kRecentLayerCount = 16,  // ids ID_RECENT_LAYER_FIRST and the fifteen after it
};

bool isRecentLayer(int id) { return id >= ID_RECENT_LAYER_FIRST && id < ID_RECENT_LAYER_FIRST + kRecentLayerCount; }

CKestrava3Doc* shownDocument()
{
    CKestrava3App* app = CKestrava3App::theApp();
    return app ? qobject_cast<CKestrava3Doc*>(app->document()) : nullptr;
}
// A new group layer with a name no group of the marked map or group has,
// visible as the "newlyvisible" setting says, in the marked collection.
void newGroupLayer(MapContentsSite& site)
{
    ComPtr<IUnknown> selected = site.markedObject();
    auto collection = selected.query<ILayerGroup>();
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    const std::string name = site.uniqueGroupLayerName(collection.get());
    group->setTitle(name);
    group->setName(name);
    // Without a marked map or group the new layer has nowhere to go.
    if (!collection) return;
    group->setVisible(mapViewSettings().newlyvisible != 0);
    collection->add(group.get());
    RefreshContentsControl(site.control.get(), selected.get());
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
}

// Data files chosen in the Add Data dialog go into the marked map or group.
void addLayer(MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    if (!v) return;
    auto collection = site.markedObject().query<ILayerGroup>();
    if (!v->AddLayersFromDialog(collection.get())) return;
    // The page layout shows the maps too: it is drawn again.
    if (documentFrame().layoutViewActive()) {
        documentFrame().refreshLayout();
        if (CKestrava3Doc* doc = v->document()) doc->SetModifiedFlag(true);
    }
}

// Entry id - ID_RECENT_LAYER_FIRST of the recent layers goes into the
// marked row's map; one that no longer opens is reported and dropped.
void recentLayer(MapContentsSite& site, int id)
{
    CKestrava3View* v = site.mapView();
    CKestrava3Doc* doc = shownDocument();
    const int index = id - ID_RECENT_LAYER_FIRST;
    // The menu lists only entries of the list; nothing else has an entry to run.
    if (!v || !doc || !site.tree || index < 0 || index >= doc->recentLayers.size()) return;
    const QString path = doc->recentLayers[index];
    // The map of the marked row (the first marked one when none is current).
    auto map = site.tree->GetMapOfItem(site.markedObject().get()).query<IMap>();
    QString reason;
    if (v->AddDataFileToMap(map.get(), path, true, &reason)) return;
    // A layer that no longer opens leaves the list once the user was told.
    if (!QFileInfo::exists(path)) {
        if (CKestrava3App* app = CKestrava3App::theApp()) app->ReportMissingFile(path);
    } else {
        kv::framework::UiSeam::messageBox(QStringLiteral("'%1'\n%2").arg(path, reason), QString(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONERROR, site.pane);
    }
    doc->recentLayers.removeAll(path);
}

// Remove: refused only where the layer's collection keeps it.
bool removeLayersEnabled(const MapContentsSite& site)
{
    // Refused only where the layer's collection keeps it; otherwise offered
    // whenever a marked row is a layer.
    if (auto layer = site.markedObject().query<IMapLayer>()) return site.layerMayLeave(layer.get());
    int total = 0;
    site.markedLayersByMap(&total, nullptr, nullptr);
    return total > 0;
}

// The marked layers leave their collections, map by map, each after the
// edit-save prompt; one refresh follows.
void removeLayers(MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    if (!site.tree) return;
    int total = 0;
    std::vector<int> counts;
    std::vector<ComPtr<IMapLayer>> layers;
    site.markedLayersByMap(&total, &counts, &layers);
    int removed = 0;
    size_t at = 0;
    for (int count : counts) {
        // The map of the group's first layer holds them all.
        auto map = site.tree->GetMapOfItem(layers[at].get()).query<IMap>();
        for (int k = 0; k < count; ++k, ++at) {
            IMapLayer* layer = layers[at].get();
            // A layer inside a group removed just before has gone with it.
            ComPtr<ILayerGroup> parent = FindLayerParent(map.get(), layer, true);
            if (!parent) continue;
            if (v && !v->SaveEditsPrompt(map.get(), layer, 1, 1, 0)) continue;
            parent->remove(layer);
            ++removed;
            site.tree->ClearSelectionAnchor();
        }
    }
    if (removed == 0) return;
    if (v) v->SetDocumentModified();
    // One refresh for all maps, as F5 does it (the full extent is measured again).
    if (!site.frame || !site.frame->router()->execute(ID_VIEW_REFRESH))
        if (v) v->OnRefresh();
    LogProcessMemory(QStringLiteral("removing %1 layer(s)").arg(removed));
}

}  // namespace

namespace kv::panes {

bool IsRecentLayerCommand(int id) { return isRecentLayer(id); }

bool AddCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_MAPFRAME_NEW_GROUP_LAYER:
        return site.markedObject().query<ILayerGroup>() != nullptr;
    case ID_MAPFRAME_ADD_LAYER:
        return site.mapView() && site.markedObject().query<ILayerGroup>() != nullptr;
    case ID_LAYER_REMOVE:
        return removeLayersEnabled(site);
    default:
        break;
    }
    if (isRecentLayer(id)) {
        CKestrava3Doc* doc = shownDocument();
        return site.mapView() && doc && id - ID_RECENT_LAYER_FIRST < doc->recentLayers.size();
    }
    known = false;
    return false;
}

void RunAddCommand(MapContentsSite& site, int id)
{
    switch (id) {
    case ID_MAPFRAME_NEW_GROUP_LAYER:
        newGroupLayer(site);
        break;
    case ID_MAPFRAME_ADD_LAYER:
        addLayer(site);
        break;
    case ID_LAYER_REMOVE:
        removeLayers(site);
        break;
    default:
        if (isRecentLayer(id)) recentLayer(site, id);
        break;
    }
}

bool LayerPropertiesEnabled(const MapContentsSite& site)
{
    std::vector<ComPtr<IMapLayer>> marked;
    site.markedLayers(&marked);
    return marked.size() == 1 && site.markedObject().query<IMapLayer>() != nullptr;
}

}  // namespace kv::panes
