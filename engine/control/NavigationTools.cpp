/*
 * Changes the map control's view in response to mouse tools and a command. The zoom and pan tools
 * hand a tracker to the control on a left press, then set the view from the geometry that track
 * returns. The continuous zoom tool instead keeps its own drag state from press to release and
 * zooms on each move. They all act on the control stored by setHook, which therefore has to come
 * first. Registration of the control's classes, measure tools included, is at the end.
 */
#include "engine/control/NavigationTools.h"

#include <algorithm>
#include <cmath>

#include "engine/control/MapCtrl.h"
#include "engine/control/MeasureTools.h"
#include "engine/control/NumberFormatDialog.h"
#include "engine/control/SymbolSelector.h"
#include "engine/control/Trackers.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

namespace {
// A drag shorter than this (pixels) counts as a click.
constexpr double kClickSlop = 4;

// Both sides must exceed the slop: at 2 map units per pixel, more than 8 units each. A drag of 200
// by 3 pixels therefore still counts as a click.
bool isBox(IMapCtrl* ctrl, IGeometry* g)
{
    if (!g || g->isEmpty()) return false;
    const WKSEnvelope e = g->extent2D();
    const double mupp = ctrl->display()->transformation()->mapUnitsPerPixel();
    return (e.maxx - e.minx) > kClickSlop * mupp && (e.maxy - e.miny) > kClickSlop * mupp;
}
}  // namespace

// A null hook releases the control held so far.
void NavigationCommand::setHook(IUnknown* hook)
{
    ctrl_ = hook ? kv::com::query<IMapCtrl>(hook) : nullptr;
}

HRESULT NavigationCommand::GetTypeInfoCount(uint32_t* n)
{
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}
HRESULT NavigationCommand::GetTypeInfo(uint32_t, LCID, IUnknown** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT NavigationCommand::GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*)
{
    return DISP_E_UNKNOWNNAME;
}
// Refuses every id, in keeping with GetIDsOfNames, which gives none out.
HRESULT NavigationCommand::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*)
{
    return DISP_E_MEMBERNOTFOUND;
}

void ZoomInTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    auto target = ctrl_.query<ITrackTarget>();
    if (button != kButtonLeft || !target) return;
    auto tracker = kv::com::make<EnvelopeTracker>();
    auto g = target->track(tracker.get());
    // No geometry means there is nothing to zoom to, so the view stays as it is.
    if (!g) return;
    if (isBox(ctrl_.get(), g.get()))
        ctrl_->setExtent(g->extent2D());
    else
        ctrl_->zoomAt(2, x, y);
}

void ZoomOutTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    auto target = ctrl_.query<ITrackTarget>();
    if (button != kButtonLeft || !target) return;
    auto tracker = kv::com::make<EnvelopeTracker>();
    auto g = target->track(tracker.get());
    if (!g) return;
    // Leaving here for a click also keeps boxes without width or height away from the divisions
    // below.
    if (!isBox(ctrl_.get(), g.get())) {
        ctrl_->zoomAt(0.5, x, y);
        return;
    }
    const WKSEnvelope box = g->extent2D(), cur = ctrl_->extent();
    // The larger ratio wins, so the old view shrinks to fit inside the drawn box. A view of 1000
    // by 800 and a box of 100 by 200 give ratios 10 and 4; the new extent is 10000 by 8000 around
    // the box's centre.
    const double f = std::max((cur.maxx - cur.minx) / (box.maxx - box.minx), (cur.maxy - cur.miny) / (box.maxy - box.miny));
    const double cx = (box.minx + box.maxx) / 2, cy = (box.miny + box.maxy) / 2;
    const double hw = (cur.maxx - cur.minx) * f / 2, hh = (cur.maxy - cur.miny) * f / 2;
    ctrl_->setExtent({cx - hw, cy - hh, cx + hw, cy + hh});
}

void PanTool::mouseDown(int32_t button, int32_t, int32_t, int32_t)
{
    auto target = ctrl_.query<ITrackTarget>();
    if (button != kButtonLeft || !target) return;
    auto tracker = kv::com::make<PanTracker>();
    auto g = target->track(tracker.get());
    auto p = g.query<IPoint>();
    // The tracker's point becomes the new centre; without a point the view does not move.
    if (p) ctrl_->centreAt(p->x(), p->y());
}

// Answers for the interface this class adds, counting the reference handed out, and leaves the
// rest to the base.
HRESULT ContinuousZoomTool::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IContinuousZoomTool::iid) {
        *ppv = static_cast<IContinuousZoomTool*>(this);
        AddRef();
        return S_OK;
    }
    return NavigationCommand::QueryInterface(riid, ppv);
}

// Each tenth of the window height doubles or halves the scale. In a window 600 high, dragging up
// 60 pixels gives 2, or 0.5 when up zooms out. The lower bound of 1 avoids dividing by zero.
double ContinuousZoomTool::FactorOfDrag(int32_t dy, int32_t windowHeight, int32_t upZoomsOut)
{
    const double tenth = std::max(1, windowHeight) / 10.0;
    // Dragging down is dy > 0: it zooms in when dragging up zooms out.
    const double steps = (upZoomsOut ? dy : -dy) / tenth;
    return std::pow(2.0, steps);
}

void ContinuousZoomTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_) return;
    dragging_ = true;
    pressX_ = x;
    pressY_ = y;
    lastY_ = y;
}

// Zooms by the distance since the last move, not since the press. The factors multiply, so two
// moves of 30 pixels zoom as much as one of 60. The press point stays the anchor throughout.
void ContinuousZoomTool::mouseMove(int32_t, int32_t, int32_t, int32_t y)
{
    if (!dragging_ || !ctrl_ || y == lastY_) return;
    auto display = ctrl_->display();
    auto t = display ? display->transformation() : nullptr;
    if (!t) return;
    const double factor = FactorOfDrag(y - lastY_, t->deviceFrame().height(), upZoomsOut_);
    // Set only once a transformation was found; a move that returned early is made up for by the
    // next one.
    lastY_ = y;
    ctrl_->zoomAt(factor, pressX_, pressY_);
}

void ContinuousZoomTool::mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y)
{
    if (!dragging_) return;
    // Applies the last stretch of the drag. This must come before dragging_ is cleared, or
    // mouseMove would ignore it.
    mouseMove(button, shift, x, y);
    dragging_ = false;
}

void FullExtentCommand::click(IUnknown* target)
{
    // A given target takes the place of the hooked control, which is used only when target is
    // null.
    auto ctrl = target ? kv::com::query<IMapCtrl>(target) : ctrl_;
    if (ctrl) ctrl->zoomToFullExtent();
}

void registerControlClasses()
{
    auto& r = kv::com::ClassRegistry::instance();
    r.registerClass<ZoomInTool>(CLSID_ZoomInTool, "");
    r.registerClass<ZoomOutTool>(CLSID_ZoomOutTool, "");
    r.registerClass<PanTool>(CLSID_PanTool, "");
    r.registerClass<FullExtentCommand>(CLSID_FullExtentCommand, "");
    r.registerClass<ContinuousZoomTool>(CLSID_ContinuousZoomTool, "");
    r.registerClass<EnvelopeTracker>(CLSID_EnvelopeTracker, "");
    r.registerClass<PanTracker>(CLSID_PanTracker, "");
    r.registerClass<SymbolSelector>(CLSID_SymbolSelector, "");
    r.registerClass<NumberFormatDialog>(CLSID_NumberFormatDialog, "");
    registerMeasureTools();
}

}  // namespace kv::engine
