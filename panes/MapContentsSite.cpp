/*
 * Answers what the pane's commands ask before they act: which rows are marked, whether a layer can
 * go, what a new group layer can be called. Nothing is cached, so each call reads the current
 * marks from the tree or control and the active map from the frame's view. Without a frame, view
 * or tree the functions fall back to null, zero, false or the plain base name, while a missing
 * control throws.
 */
#include "panes/MapContentsSite.h"

#include <algorithm>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/ILegend.h"
#include "panes/CKvMapContent.h"
#include "panes/TreeFunctions.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace kv::panes {

CKestrava3View* MapContentsSite::mapView() const { return frame ? frame->mapViewWnd() : nullptr; }

ComPtr<IUnknown> MapContentsSite::markedObject() const
{
    if (!control) throw kv::com::ComError(E_POINTER, IMapContentCtrl::iid, "The map pane has no contents.");
    return control->selectedObject();
}

// Layers are appended without clearing the vector, which may be null. A marked map row counts in
// the result but adds no layer, so the two numbers can differ.
int MapContentsSite::markedLayers(std::vector<ComPtr<IMapLayer>>* layers) const
{
    int items = 0;
    if (!tree) return 0;
    for (QTreeWidgetItem* i = NextSelectedItem(nullptr, tree, true, nullptr); i; i = NextSelectedItem(i, tree, true, nullptr)) {
        ++items;
        if (auto layer = kv::com::query<IMapLayer>(GetItemObject(i).get()); layer && layers) layers->push_back(layer);
    }
    return items;
}

// Three maps with 2, 0 and 1 marked layers give counts {2, 1} and a total of 3, so an index in
// counts is not a map's index in the tree.
int MapContentsSite::markedLayersByMap(int* total, std::vector<int>* counts, std::vector<ComPtr<IMapLayer>>* layers) const
{
    int met = 0, all = 0;
    for (int t = 0; tree && t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree->topLevelItem(t);
        int inMap = 0;
        // The map's own row, then the marked rows of its branch in tree order.
        ForEachTreeItem(tree, top, [&](QTreeWidgetItem* i) {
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

bool MapContentsSite::layerMayLeave(IMapLayer* layer) const
{
    // Refused only by a collection that keeps the layer.
    if (!tree) return false;
    auto holder = FindLayerParent(tree->GetMapOfItem(layer).get(), layer, true).query<ILegendGroup>();
    auto item = kv::com::query<ILegendItem>(layer);
    // A layer with no ILegendGroup above it, or that is no ILegendItem itself, has nothing to
    // refuse it and may leave.
    return !holder || !item || holder->mayLeave(item.get());
}

void MapContentsSite::refreshMap() const
{
    if (CKestrava3View* v = mapView()) v->RefreshActiveView(0);
}

std::string MapContentsSite::uniqueGroupLayerName(ILayerGroup* collection) const
{
    ComPtr<ILayerGroup> layers(collection);
    if (!layers)
        if (CKestrava3View* v = mapView()) layers = v->GetActiveMap().query<ILayerGroup>();
    std::vector<std::string> taken;
    if (layers) CollectGroupLayerNames(layers.get(), taken);
    const std::string base = LoadLocalizedString(kv::ids::IDS_GROUP_LAYER).toStdString();
    // The first gap is taken: with the base name and number 3 in use, n = 2 already gives a free
    // name.
    std::string candidate = base;
    // Exact, case-sensitive: "Group Layer", "Group Layer (2)", "Group Layer (3)", ...
    for (int n = 2; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n)
        candidate = base + " (" + std::to_string(n) + ")";
    return candidate;
}

}  // namespace kv::panes
