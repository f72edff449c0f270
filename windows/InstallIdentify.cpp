// Puts the identify pane into the main frame's "Identify" dock when the frame
// is made, and lets the map view's Identify tool and context menu reach it.
#include <QDockWidget>
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "document/DocumentServices.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgIdentify.h"
#include "windows/IdentifyPane.h"

namespace {

QPointer<CDlgIdentify>& identifyPane()
{
    static QPointer<CDlgIdentify> pane;
    return pane;
}

void follow(CKestrava3View* view, CDlgIdentify* pane)
{
    // The pane hears of changed layers and of another active frame.
    view->followers().follow(pane, MapViewFollowers::Layers | MapViewFollowers::ActiveMap);
}

void identify(CMainFrame& frame, CKestrava3View* view, int flags, const QRect& r, bool fromTool)
{
    CDlgIdentify* pane = identifyPane();
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_IDENTIFY);
    if (!pane || !dock || !view) return;
    follow(view, pane);
    pane->setView(view);
    // A map viewer lends the view its map while in use; identify works on it.
    kv::com::ComPtr<IMap> map = view->redirectedMap();
    if (!map) map = view->GetActiveMap();
    pane->SetMapAndDisplay(map.get(), view->GetDisplay().get());
    try {
        if (fromTool && !dock->isVisible()) {
            // The request waits until the pane is on screen.
            pane->IdentifyInRect(flags, true, r.left(), r.top(), r.right(), r.bottom());
            dock->show();
            dock->raise();
            return;
        }
        dock->show();
        dock->raise();
        pane->IdentifyInRect(flags, false, r.left(), r.top(), r.right(), r.bottom());
    } catch (const kv::com::ComError& e) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, &frame);
    }
}

void installIdentifyPane(CMainFrame& frame)
{
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_IDENTIFY);
    if (!dock) return;
    auto* pane = new CDlgIdentify(dock);
    QWidget* placeholder = dock->widget();
    dock->setWidget(pane);
    delete placeholder;
    identifyPane() = pane;
    if (auto* view = frame.mapViewWnd()) pane->setView(view);
    // Shown: the layer choice lists the active map's layers afresh.
    QObject::connect(dock, &QDockWidget::visibilityChanged, pane, [pane](bool visible) {
        if (visible) pane->RefreshLayerList(nullptr);
    });
    documentServices().identifyInRect = [&frame](CKestrava3View* view, int flags, const QRect& r, bool fromTool) {
        identify(frame, view, flags, r, fromTool);
    };
    documentServices().identifyFeature = [&frame](IMapLayer* layer, int32_t id) {
        CDlgIdentify* shown = identifyPane();
        QDockWidget* identifyDock = frame.dockPane(kv::ids::ID_PANE_IDENTIFY);
        if (!shown || !identifyDock) return false;
        identifyDock->show();
        identifyDock->raise();
        return shown->ShowFeature(layer, id);
    };
    documentServices().setIdentifyMapAndDisplay = [](IMap* map, IDisplay* display) {
        if (CDlgIdentify* shown = identifyPane()) shown->SetMapAndDisplay(map, display);
    };
}

void removeIdentifyPane(CMainFrame&)
{
    documentServices().identifyInRect = nullptr;
    documentServices().setIdentifyMapAndDisplay = nullptr;
    documentServices().identifyFeature = nullptr;
    if (CDlgIdentify* pane = identifyPane()) pane->ClearResults();
}

const bool identifyPaneRegistered = [] {
    framePanes().created.push_back(&installIdentifyPane);
    framePanes().destroyed.push_back(&removeIdentifyPane);
    // Another document: the results of the last one go.
    framePanes().reset.push_back([](CMainFrame&) {
        if (CDlgIdentify* pane = identifyPane()) pane->ClearResults();
    });
    return true;
}();

}  // namespace

CDlgIdentify* IdentifyPane() { return identifyPane(); }
