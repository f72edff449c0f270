// What the map view does for the windows and tools around it: the rule that
// enables the analysis launchers, lending its targets to a map viewer, the
// right-button release that opens its context menu, and its activation.
#include <QElapsedTimer>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/MapTips.h"
#include "document/IAutomationEvents.h"
#include "document/IMapWindows.h"
#include "document/IDocumentFrame.h"
#include "document/IUserToolEvents.h"
#include "document/MapViewEventSink.h"
#include "document/MapViewerLoan.h"
#include "document/MapWindowTools.h"
#include "engine/display/IDisplayTransformation.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

bool CKestrava3View::HasFeatureLayers(IMap* map, int atLeast)
{
    auto group = kv::com::query<ILayerGroup>(map);
    if (!group) return atLeast <= 0;
    LayerArray layers;
    ::CollectFeatureLayers(group.get(), layers, true, false);
    return static_cast<int>(layers.size()) >= atLeast;
}

void CKestrava3View::RedirectToViewer(ICommandTarget* target, IDisplay* display, IMap* map, QObject* viewer)
{
    ComPtr<IMap> active = GetActiveMap();
    if (viewerLoan_->lentAlready(map, active.get())) return;
    viewerLoan_->lend(cmdTarget_, target, display, map, active.get(), viewer);
    ComPtr<IMap> used = map ? ComPtr<IMap>(map) : active;
    // The built-in tools work on the lent target from now on.
    attachToolsToTarget();
    mapWindows().setIdentifyMapAndDisplay(used.get(), GetDisplay().get());
}

kv::engine::MapCtrlEventSink* CKestrava3View::mapEventSink() const { return sink_.get(); }

QObject* CKestrava3View::viewerData() const { return viewerLoan_->viewer(); }

ComPtr<IMap> CKestrava3View::redirectedMap() const { return viewerLoan_->map(); }

void CKestrava3View::RestoreFromViewer()
{
    viewerLoan_->end(cmdTarget_);
    attachToolsToTarget();
    // A drawing tool picked while the viewer had the map is made current on
    // the map again; the viewer handed back the tool it had before.
    const int current = mapViewSettings().currentToolId;
    const bool page = documentFrame().layoutViewActive();
    if (!page && current >= kv::ids::ID_DRAW_SELECT_GRAPHICS && current <= kv::ids::ID_DRAW_RECTANGLE_TEXT) {
        if (current == kv::ids::ID_DRAW_SELECT_GRAPHICS) SelectBuiltInTool(current);
        else
            documentFrame().selectDrawingTool(current);
    }
    mapWindows().setIdentifyMapAndDisplay(GetActiveMap().get(), controlDisplay_.get());
}

void CKestrava3View::attachToolsToTarget()
{
    for (auto* tool : {&zoomInTool_, &zoomOutTool_, &panTool_, &selectTool_})
        if (auto item = tool->query<IToolbarItem>()) item->attach(cmdTarget_.get());
    windowTools_->attach(cmdTarget_.get());
}

void CKestrava3View::ApplyMeasureToggle() { windowTools_->setMeasureSnapping(mapViewSettings().measureSnapping); }

void CKestrava3View::ApplySnapToleranceToMeasureTools(double tolerance)
{
    windowTools_->setMeasureSnapTolerance(tolerance);
}

bool CKestrava3View::OpenHyperlinkAt(QPoint location)
{
    return windowTools_->clickHyperlink(cmdTarget_.get(), location);
}

bool CKestrava3View::OnRightButtonRelease(QPoint devicePoint, qint64 nowMs)
{
    // A second release soon after the first opens no second menu; every
    // release postpones the next menu again.
    const bool tooSoon = lastRightRelease_ >= 0 && nowMs - lastRightRelease_ < 500;
    lastRightRelease_ = nowMs;
    if (tooSoon) return false;
    setRightPressPoint(devicePoint);
    ShowContextMenu(devicePoint);
    automationEvents().fireMouseEvent("MouseUp", kButtonRight, 0, devicePoint.x(), devicePoint.y());
    // A user tool written in Python hears of the release too.
    const int tool = mapViewSettings().currentToolId;
    if (tool >= kv::ids::ID_USER_COMMAND_FIRST && tool < kv::ids::ID_USER_COMMAND_LAST) {
        auto t = displayTransformation();
        const WKSPoint p = t ? t->deviceToMap(devicePoint.x(), devicePoint.y()) : WKSPoint{0, 0};
        userToolEvents().userToolEvent("MouseUp", kButtonRight, 0, devicePoint.x(), devicePoint.y(), p.x, p.y);
    }
    return true;
}

void CKestrava3View::OnActivateView(bool activate)
{
    if (!activate && mapTips_->tip()) mapTips_->hideTip();
}
