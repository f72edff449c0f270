// Puts the map contents pane into the main frame's "Map" pane when the frame
// is made; the document and the map view reach the pane through the map
// contents installed when the program starts.
#include <QDockWidget>

#include "app/CMainFrame.h"
#include "app/COptionSheet.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/ILayerTableWindows.h"
#include "panes/ILayerTools.h"
#include "panes/ITableWindows.h"
#include "panes/InstallPanes.h"
#include "panes/PaneMapContents.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::panes {

namespace {
QPointer<CWorkSpaceBar>& mapContentsPane()
{
    static QPointer<CWorkSpaceBar> pane;
    return pane;
}

// What the document and the map view reach of the pane.
PaneMapContents& paneMapContents()
{
    static PaneMapContents contents;
    return contents;
}

void installMapContentsPane(CMainFrame& frame)
{
    // The panes open the tables' windows through these: a program put
    // together without their owner stops here, naming what is missing,
    // before a menu asks whether Open Table is offered.
    layerTableWindows();
    tableWindows();
    // The layers' Export Data, Export Raster and conversions are the tools'.
    layerTools();
    auto* pane = CreateDockedPane<CWorkSpaceBar>(frame, kMapPaneId);
    if (!pane) return;
    mapContentsPane() = pane;
    paneMapContents().setPane(pane);
    // The View menu's Zoom To Active Layers is the pane's: it zooms to the marked rows.
    frame.onCommand(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS, [] {
        if (mapContentsPane()) mapContentsPane()->RunCommand(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS);
    });
    frame.onUpdate(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS, [](kv::framework::CmdUI& ui) {
        ui.Enable(mapContentsPane() && mapContentsPane()->CommandEnabled(kv::ids::ID_VIEW_ZOOM_TO_ACTIVE_LAYERS));
    });
}

// The main frame's Properties of the map (the map's context menu): the
// active map's sheet.
void installMapPropertiesCommand(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_MAP_PROPERTIES, [] {
        if (mapContentsPane()) mapContentsPane()->ShowMapProperties(-1, nullptr);
    });
    frame.onUpdate(kv::ids::ID_MAP_PROPERTIES, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* v = frame.mapViewWnd();
        ui.Enable(mapContentsPane() && v && v->frameCount() > 0);
    });
}

void removeMapContentsPane(CMainFrame&)
{
    paneMapContents().setPane(nullptr);
    if (CWorkSpaceBar* pane = mapContentsPane()) pane->SetContentsMap(nullptr);
}

// Registered when the program starts: the frame calls it once it is made.
const bool mapContentsPaneRegistered = [] {
    mapContentsSlot().install(paneMapContents());
    QObject::connect(&framePanes(), &FramePanes::created, &installMapContentsPane);
    QObject::connect(&framePanes(), &FramePanes::created, &installMapPropertiesCommand);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, &removeMapContentsPane);
    return true;
}();
}  // namespace

CWorkSpaceBar* MapContentsPane() { return mapContentsPane(); }

}  // namespace kv::panes
