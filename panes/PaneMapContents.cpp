/*
 * Passes calls from the document and the map view on to the map contents pane and its tree. The
 * pane is held in a QPointer, which turns null when the pane is destroyed, so each call tests it
 * again. Without a pane the calls do nothing, and those with a result return null or false.
 */
#include "panes/PaneMapContents.h"

#include <QFontMetrics>
#include <algorithm>

#include "panes/CKvMapContent.h"
#include "panes/TreeFunctions.h"

namespace kv::panes {

void PaneMapContents::setPane(CWorkSpaceBar* pane) { pane_ = pane; }

// The tree is fetched from the pane at each call and not stored, so no pointer to it can outlive
// the pane here.
CKvMapContent* PaneMapContents::tree() const { return pane_ ? pane_->tree() : nullptr; }

void PaneMapContents::contentsLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer)
{
    if (CKvMapContent* t = tree()) t->OnLayerAdded(map, group, layer);
}

void PaneMapContents::contentsLayerDeleted(IMap* map, ILayerGroup* group, IMapLayer* layer)
{
    if (CKvMapContent* t = tree()) t->OnLayerDeleted(map, group, layer);
    // The layer's attribute table goes with it.
    if (pane_) pane_->CloseTableWindows(layer);
}

// Adds a map's node at the end of the tree. A map that is already listed is left alone, so a
// repeated call makes no second node.
void PaneMapContents::insertMapFrameNode(IMap* map)
{
    CKvMapContent* t = tree();
    if (!t || !map || FindItemNode(t, map, nullptr, false)) return;
    // The placeholder goes once a map is listed.
    for (int i = t->topLevelItemCount() - 1; i >= 0; --i)
        if (!record(t->topLevelItem(i))) delete t->takeTopLevelItem(i);
    const QFontMetrics m(t->font());
    InsertLayerNode(t, map, &m, nullptr, kInsertLast);
    t->setMapFrameCount(std::max(1, t->topLevelItemCount()));
}

void PaneMapContents::deleteMapFrameNode(IMap* map)
{
    if (CKvMapContent* t = tree())
        if (QTreeWidgetItem* node = FindItemNode(t, map, nullptr, false)) {
            t->DeleteNode(node);
            // The count is kept at 1 or more: with two maps listed it drops to 1, and with the
            // last one removed it is still 1.
            t->setMapFrameCount(std::max(1, t->topLevelItemCount()));
        }
}

void PaneMapContents::serializeCollapseState(XmlNode element, bool loading)
{
    if (CKvMapContent* t = tree()) t->SerializeCollapseState(element, loading);
}

void PaneMapContents::restoreContentsCollapseState()
{
    if (CKvMapContent* t = tree()) t->SaveRestoreCollapseState(false);
}

// A new document: no layer's table stays open.
void PaneMapContents::resetContents()
{
    if (pane_) pane_->CloseTableWindows(nullptr);
}

void PaneMapContents::setContentsMap(IUnknown* target)
{
    if (pane_) pane_->SetContentsMap(target);
}

kv::com::ComPtr<IUnknown> PaneMapContents::contentsControl()
{
    return pane_ ? pane_->GetContentsControl().query<IUnknown>() : kv::com::ComPtr<IUnknown>();
}

void PaneMapContents::contentsFollowLayers(bool on)
{
    if (CKvMapContent* t = tree()) t->SetFollowLayerChanges(on);
}

bool PaneMapContents::contentsDragInProgress()
{
    const CKvMapContent* t = tree();
    // Without a tree no drag can be running, so the answer is false.
    return t && t->DragInProgress();
}

void PaneMapContents::contentsMapScale()
{
    if (CKvMapContent* t = tree()) t->UpdateMapScale(false);
}

void PaneMapContents::saveTableColumnLayouts()
{
    if (pane_) pane_->SaveTableColumnLayouts();
}

void PaneMapContents::applyContentsSettings()
{
    if (pane_) pane_->ApplyContentsSettings();
}

void PaneMapContents::refreshTableWindows()
{
    if (pane_) pane_->RefreshTableWindows(0);
}

void PaneMapContents::showCoordinateSystemProperties()
{
    if (pane_) pane_->ShowMapProperties(1, nullptr);
}

}  // namespace kv::panes
