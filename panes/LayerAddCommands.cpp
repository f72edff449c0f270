// The map pane's commands that put layers into a map or group layer and take
// them out: New Group Layer, Add Layer, the recent-layer list and Remove,
// with the rule that offers a layer's properties.
#include <QFileInfo>
#include <QMenu>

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
#include "panes/CKvMCC.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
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
}  // namespace

bool CWorkSpaceBar::addCommandEnabled(int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_MAPFRAME_NEW_GROUP_LAYER:
        return GetSelectedLayer().query<ILayerGroup>() != nullptr;
    case ID_MAPFRAME_ADD_LAYER:
        return view() && GetSelectedLayer().query<ILayerGroup>() != nullptr;
    case ID_LAYER_REMOVE:
        return OnUpdateRemoveLayers();
    default:
        break;
    }
    if (isRecentLayer(id)) {
        CKestrava3Doc* doc = shownDocument();
        return view() && doc && id - ID_RECENT_LAYER_FIRST < doc->recentLayers.size();
    }
    known = false;
    return false;
}

void CWorkSpaceBar::runAddCommand(int id)
{
    switch (id) {
    case ID_MAPFRAME_NEW_GROUP_LAYER:
        OnNewGroupLayer();
        break;
    case ID_MAPFRAME_ADD_LAYER:
        OnAddLayer();
        break;
    case ID_LAYER_REMOVE:
        OnRemoveLayers();
        break;
    default:
        if (isRecentLayer(id)) OnRecentLayer(id);
        break;
    }
}

void CWorkSpaceBar::OnNewGroupLayer()
{
    ComPtr<IUnknown> selected = GetSelectedLayer();
    auto collection = selected.query<ILayerGroup>();
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    const std::string name = MakeUniqueGroupLayerName(collection.get());
    group->setTitle(name);
    group->setName(name);
    // Without a marked map or group the new layer has nowhere to go.
    if (!collection) return;
    group->setVisible(mapViewSettings().newlyvisible != 0);
    collection->add(group.get());
    RefreshContentsControl(contentsControl_.get(), selected.get());
    if (CKestrava3View* v = view()) v->SetDocumentModified();
}

void CWorkSpaceBar::OnAddLayer()
{
    CKestrava3View* v = view();
    if (!v) return;
    auto collection = GetSelectedLayer().query<ILayerGroup>();
    if (!v->AddLayersFromDialog(collection.get())) return;
    // The page layout shows the maps too: it is drawn again.
    if (documentFrame().layoutViewActive()) {
        documentFrame().refreshLayout();
        if (CKestrava3Doc* doc = v->document()) doc->SetModifiedFlag(true);
    }
}

void CWorkSpaceBar::OnRecentLayer(int id)
{
    CKestrava3View* v = view();
    CKestrava3Doc* doc = shownDocument();
    const int index = id - ID_RECENT_LAYER_FIRST;
    // The menu lists only entries of the list; nothing else has an entry to run.
    if (!v || !doc || !tree_ || index < 0 || index >= doc->recentLayers.size()) return;
    const QString path = doc->recentLayers[index];
    // The map of the marked row (the first marked one when none is current).
    auto map = tree_->GetMapOfItem(GetSelectedLayer().get()).query<IMap>();
    QString reason;
    if (v->AddDataFileToMap(map.get(), path, true, &reason)) return;
    // A layer that no longer opens leaves the list once the user was told.
    if (!QFileInfo::exists(path)) {
        if (CKestrava3App* app = CKestrava3App::theApp()) app->ReportMissingFile(path);
    } else {
        kv::framework::UiSeam::messageBox(QStringLiteral("'%1'\n%2").arg(path, reason), QString(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
    }
    doc->recentLayers.removeAll(path);
}

void CWorkSpaceBar::connectRecentLayers(QMenu* menu)
{
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (a->menu() || !isRecentLayer(id)) continue;
        a->setEnabled(CommandEnabled(id));
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
}

int CWorkSpaceBar::CollectSelectedLayersByMap(int* total, std::vector<int>* counts, std::vector<ComPtr<IMapLayer>>* layers)
{
    int met = 0, all = 0;
    for (int t = 0; tree_ && t < tree_->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree_->topLevelItem(t);
        int inMap = 0;
        // The map's own row, then the marked rows of its branch in tree order.
        ForEachTreeItem(tree_, top, [&](QTreeWidgetItem* i) {
            if (!IsMarked(i)) return;
            ++met;
            if (auto layer = kv::com::query<IMapLayer>(GetItemObject(i).get())) {
                ++inMap;
                if (layers) layers->push_back(layer);
            }
        });
        if (inMap && counts) counts->push_back(inMap);
        all += inMap;
    }
    if (total) *total = all;
    return met;
}

bool CWorkSpaceBar::OnUpdateRemoveLayers()
{
    // Refused only where the layer's collection keeps it; otherwise offered
    // whenever a marked row is a layer.
    if (auto layer = GetSelectedLayer().query<IMapLayer>()) return layerMayLeave(layer.get());
    int total = 0;
    CollectSelectedLayersByMap(&total, nullptr, nullptr);
    return total > 0;
}

void CWorkSpaceBar::OnRemoveLayers()
{
    CKestrava3View* v = view();
    if (!tree_) return;
    int total = 0;
    std::vector<int> counts;
    std::vector<ComPtr<IMapLayer>> layers;
    CollectSelectedLayersByMap(&total, &counts, &layers);
    int removed = 0;
    size_t at = 0;
    for (int count : counts) {
        // The map of the group's first layer holds them all.
        auto map = tree_->GetMapOfItem(layers[at].get()).query<IMap>();
        for (int k = 0; k < count; ++k, ++at) {
            IMapLayer* layer = layers[at].get();
            // A layer inside a group removed just before has gone with it.
            ComPtr<ILayerGroup> parent = FindLayerParent(map.get(), layer, true);
            if (!parent) continue;
            if (v && !v->SaveEditsPrompt(map.get(), layer, 1, 1, 0)) continue;
            parent->remove(layer);
            ++removed;
            tree_->ClearSelectionAnchor();
        }
    }
    if (removed == 0) return;
    if (v) v->SetDocumentModified();
    // One refresh for all maps, as F5 does it (the full extent is measured again).
    if (!frame_ || !frame_->router()->execute(ID_VIEW_REFRESH))
        if (v) v->OnRefresh();
    LogProcessMemory(QStringLiteral("removing %1 layer(s)").arg(removed));
}

bool CWorkSpaceBar::OnUpdateLayerProperties()
{
    std::vector<ComPtr<IMapLayer>> marked;
    CollectSelectedLayers(&marked);
    return marked.size() == 1 && GetSelectedLayer().query<IMapLayer>() != nullptr;
}
