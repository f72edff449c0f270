// Puts the map contents pane into the main frame's "Map" pane when the frame
// is made, and hands the document and the map view the pane's services.
#include <QDockWidget>

#include "app/CMainFrame.h"
#include "app/COptionSheet.h"
#include "app/FramePanes.h"
#include "document/DocumentServices.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "resources/ids/Ids.h"

namespace kv::panes {

namespace {
QPointer<CWorkSpaceBar>& mapContentsPane()
{
    static QPointer<CWorkSpaceBar> pane;
    return pane;
}

CKvMapContent* mapContentsTree() { return mapContentsPane() ? mapContentsPane()->tree() : nullptr; }

void installMapContentsPane(CMainFrame& frame)
{
    auto* pane = CreateDockedPane<CWorkSpaceBar>(frame, kMapPaneId);
    if (!pane) return;
    mapContentsPane() = pane;
    // The status bar's coordinate-system pane opens the active map's
    // properties at the coordinate-system page.
    frame.coordinateSystemPaneClicked = [] {
        if (mapContentsPane()) mapContentsPane()->ShowMapProperties(1, nullptr);
    };
    // The View menu's Zoom To Active Layers is the pane's: it zooms to the marked rows.
    frame.onCommand(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS, [] {
        if (mapContentsPane()) mapContentsPane()->RunCommand(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS);
    });
    frame.onUpdate(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS, [](kv::framework::CmdUI& ui) {
        ui.Enable(mapContentsPane() && mapContentsPane()->CommandEnabled(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS));
    });

    // What the Options sheet changed reaches the pane and the open tables.
    optionsFollowers().applyContentsSettings = [] {
        if (mapContentsPane()) mapContentsPane()->ApplyContentsSettings();
    };
    optionsFollowers().refreshTableWindows = [] {
        if (mapContentsPane()) mapContentsPane()->RefreshTableWindows(0);
    };

    DocumentServices& s = documentServices();
    s.contentsLayerAdded = [](IMap* map, ILayerGroup* group, IMapLayer* layer) {
        if (CKvMapContent* t = mapContentsTree()) t->OnLayerAdded(map, group, layer);
    };
    s.contentsLayerDeleted = [](IMap* map, ILayerGroup* group, IMapLayer* layer) {
        if (CKvMapContent* t = mapContentsTree()) t->OnLayerDeleted(map, group, layer);
        // The layer's attribute table goes with it.
        if (mapContentsPane()) mapContentsPane()->CloseTableWindows(layer);
    };
    s.serializeCollapseState = [](XmlNode element, bool loading) {
        if (CKvMapContent* t = mapContentsTree()) t->SerializeCollapseState(element, loading);
    };
    s.restoreContentsCollapseState = [] {
        if (CKvMapContent* t = mapContentsTree()) t->SaveRestoreCollapseState(false);
    };
    // A new document: no layer's table stays open.
    s.resetContents = [] {
        if (mapContentsPane()) mapContentsPane()->CloseTableWindows(nullptr);
    };
    s.setContentsMap = [](IUnknown* target) {
        if (mapContentsPane()) mapContentsPane()->SetContentsMap(target);
    };
    s.contentsControl = [] {
        return mapContentsPane() ? mapContentsPane()->GetContentsControl().query<IUnknown>() : kv::com::ComPtr<IUnknown>();
    };
    s.contentsFollowLayers = [](bool on) {
        if (CKvMapContent* t = mapContentsTree()) t->SetFollowLayerChanges(on);
    };
    s.contentsDragInProgress = [] {
        const CKvMapContent* t = mapContentsTree();
        return t && t->DragInProgress();
    };
    s.saveTableColumnLayouts = [] {
        if (mapContentsPane()) mapContentsPane()->SaveTableColumnLayouts();
    };
    s.contentsMapScale = [] {
        if (CKvMapContent* t = mapContentsTree()) t->UpdateMapScale(false);
    };
    s.insertMapFrameNode = [](IMap* map) {
        CKvMapContent* t = mapContentsTree();
        if (!t || !map || FindItemNode(t, map, nullptr, false)) return;
        // The placeholder goes once a map is listed.
        for (int i = t->topLevelItemCount() - 1; i >= 0; --i)
            if (!record(t->topLevelItem(i))) delete t->takeTopLevelItem(i);
        const QFontMetrics m(t->font());
        InsertLayerNode(t, map, &m, nullptr, kInsertLast);
        t->mapFrameCount = std::max(1, t->topLevelItemCount());
    };
    s.deleteMapFrameNode = [](IMap* map) {
        if (CKvMapContent* t = mapContentsTree())
            if (QTreeWidgetItem* node = FindItemNode(t, map, nullptr, false)) {
                t->DeleteNode(node);
                t->mapFrameCount = std::max(1, t->topLevelItemCount());
            }
    };
}

void removeMapContentsPane(CMainFrame&)
{
    DocumentServices& s = documentServices();
    s.contentsLayerAdded = nullptr;
    s.contentsLayerDeleted = nullptr;
    s.serializeCollapseState = nullptr;
    s.restoreContentsCollapseState = nullptr;
    s.setContentsMap = nullptr;
    s.contentsControl = nullptr;
    s.resetContents = nullptr;
    s.contentsFollowLayers = nullptr;
    s.contentsDragInProgress = nullptr;
    optionsFollowers() = {};
    s.saveTableColumnLayouts = nullptr;
    s.contentsMapScale = nullptr;
    s.insertMapFrameNode = nullptr;
    s.deleteMapFrameNode = nullptr;
    if (CWorkSpaceBar* pane = mapContentsPane()) pane->SetContentsMap(nullptr);
}

// Registered when the program starts: the frame calls it once it is made.
const bool mapContentsPaneRegistered = [] {
    framePanes().created.push_back(&installMapContentsPane);
    framePanes().destroyed.push_back(&removeMapContentsPane);
    return true;
}();
}  // namespace

CWorkSpaceBar* MapContentsPane() { return mapContentsPane(); }

}  // namespace kv::panes
