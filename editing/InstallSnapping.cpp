// Puts the snapping pane into the main frame's "Snap Setting" dock when the
// frame is made, gives the Editor menu its Snap Settings command and lets the
// map view's Snap Tolerance tool show its tolerance in the pane.
#include <QDockWidget>
#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "editing/CCheckListCtrl.h"
#include "editing/CDlgSnap.h"
#include "editing/SnapPane.h"
#include "resources/ids/Ids.h"

namespace {

QPointer<CDlgSnap>& snapPane()
{
    static QPointer<CDlgSnap> pane;
    return pane;
}

// The pane hears from the view of changed layers and of another active frame.
void follow(CKestrava3View* view, CDlgSnap* pane)
{
    if (!view || !pane) return;
    pane->setMapView(view);
    view->followers().follow(pane, MapViewFollowers::Layers | MapViewFollowers::ActiveMap);
}

// The shown pane lists the active map's layers and shows the sketch settings.
void refreshShownPane(CMainFrame& frame)
{
    CDlgSnap* pane = snapPane();
    if (!pane) return;
    follow(frame.mapViewWnd(), pane);
    pane->FillLayerList(nullptr);
    pane->SyncSketchSettings();
}

void showSnapPane(CMainFrame& frame)
{
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_SNAP_SETTING);
    CKestrava3View* view = frame.mapViewWnd();
    follow(view, snapPane());
    if (dock) {
        dock->show();
        dock->raise();
    }
    if (view) view->setFocus();
}

void installSnapPane(CMainFrame& frame)
{
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_SNAP_SETTING);
    if (!dock) return;
    auto* pane = new CDlgSnap(dock);
    QWidget* placeholder = dock->widget();
    dock->setWidget(pane);
    delete placeholder;
    snapPane() = pane;
    follow(frame.mapViewWnd(), pane);
    // The program's tolerance and unit replace the pane's own start values.
    const MapViewSettings& settings = mapViewSettings();
    pane->ShowToleranceAndUnit(settings.snaptolerance, settings.snapunit);
    // Shown after start-up: the active map's layers and the sketch settings
    // afresh (a pane shown by the stored layout catches up once started).
    QObject::connect(dock, &QDockWidget::visibilityChanged, pane, [&frame](bool visible) {
        const CKestrava3App* app = CKestrava3App::theApp();
        if (visible && (!app || app->startupFinished)) refreshShownPane(frame);
    });
    frame.onCommand(kv::ids::ID_EDITOR_SNAP_SETTINGS, [&frame] { showSnapPane(frame); });
}

void removeSnapPane(CMainFrame&)
{
    if (CDlgSnap* pane = snapPane()) pane->layerList()->clearLayers();
}

const bool snapPaneRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installSnapPane);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, &removeSnapPane);
    QObject::connect(&framePanes(), &FramePanes::started, [](CMainFrame& frame) {
        if (QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_SNAP_SETTING); dock && dock->isVisible()) refreshShownPane(frame);
    });
    // Another document: its layers are listed when the pane is next shown.
    QObject::connect(&framePanes(), &FramePanes::reset, [](CMainFrame&) {
        if (CDlgSnap* pane = snapPane()) pane->layerList()->clearLayers();
    });
    return true;
}();

}  // namespace

CDlgSnap* SnapPane() { return snapPane(); }
