// Puts the identify pane into the main frame's "Identify" dock when the frame
// is made, and shows it with what the map view's Identify tool, its context
// menu and the attribute tables ask of it (through the map windows).
#include <QDockWidget>
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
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

// The frame whose dock holds the pane: none before it is made and from the
// moment it goes (the pane itself may outlive that moment a little).
QPointer<CMainFrame>& identifyFrame()
{
    static QPointer<CMainFrame> frame;
    return frame;
}

void follow(CKestrava3View* view, CDlgIdentify* pane)
{
    // The pane hears of changed layers and of another active frame.
    view->followers().follow(pane, MapViewFollowers::Layers | MapViewFollowers::ActiveMap);
}

// The map of the view that shows the layer: the map a viewer lends, the
// active map, then the other frames' maps; the active map when none does.
kv::com::ComPtr<IMap> mapHolding(CKestrava3View& view, IMapLayer* layer)
{
    std::vector<kv::com::ComPtr<IMap>> maps{view.redirectedMap(), view.GetActiveMap()};
    for (int i = 0; i < view.frameCount(); ++i) maps.push_back(view.GetMapFrameMap(i));
    for (const auto& map : maps)
        if (map && FindLayerParent(map.get(), layer, true)) return map;
    return view.GetActiveMap();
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
    identifyFrame() = &frame;
}

void removeIdentifyPane(CMainFrame&)
{
    identifyFrame() = nullptr;
    if (CDlgIdentify* pane = identifyPane()) pane->ClearResults();
}

const bool identifyPaneRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installIdentifyPane);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, &removeIdentifyPane);
    // Another document: the results of the last one go.
    QObject::connect(&framePanes(), &FramePanes::reset, [](CMainFrame&) {
        if (CDlgIdentify* pane = identifyPane()) pane->ClearResults();
    });
    return true;
}();

}  // namespace

CDlgIdentify* IdentifyPane() { return identifyPane(); }

namespace kv::windows {

bool HasIdentifyPane() { return identifyFrame() && identifyPane(); }

void IdentifyInView(CKestrava3View* view, int flags, const QRect& pixels, bool fromTool)
{
    if (CMainFrame* frame = identifyFrame()) identify(*frame, view, flags, pixels, fromTool);
}

bool IdentifyOneFeature(IMapLayer* layer, int32_t id)
{
    CMainFrame* frame = identifyFrame();
    CDlgIdentify* shown = identifyPane();
    QDockWidget* dock = frame ? frame->dockPane(kv::ids::ID_PANE_IDENTIFY) : nullptr;
    if (!shown || !dock) return false;
    // A feature that is not there leaves the pane as it was: hidden, bound
    // to what it showed.
    if (!CDlgIdentify::FeatureOf(layer, id)) return false;
    // The pane works on the map that holds the layer, as after the Identify
    // tool: the result's fields are found through it, also when the tool was
    // never used (a client, a table window).
    CKestrava3View* view = frame->mapViewWnd();
    kv::com::ComPtr<IMap> map;
    if (view) {
        follow(view, shown);
        shown->setView(view);
        map = mapHolding(*view, layer);
    }
    dock->show();
    dock->raise();
    return shown->ShowFeature(layer, id, map.get(), view ? view->GetDisplay().get() : nullptr);
}

void IdentifyOnMap(IMap* map, IDisplay* display)
{
    CDlgIdentify* shown = identifyPane();
    if (identifyFrame() && shown) shown->SetMapAndDisplay(map, display);
}

}  // namespace kv::windows
