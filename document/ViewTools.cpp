// The view's built-in tools, the current tool, its keys, and the navigation
// helpers that the commands and the frame share.
#include <QPointer>
#include <QWidget>
#include <cmath>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "document/ViewEventControl.h"
#include "document/IMapViewEditTools.h"
#include "document/IMapWindows.h"
#include "document/MapViewEventSink.h"
#include "document/MapEditState.h"
#include "document/MapViewerLoan.h"
#include "document/MapMiddlePan.h"
#include "document/MapTemporaryTools.h"
#include "document/MapWindowTools.h"
#include "document/SelectFeaturesTool.h"
#include "document/ViewClickTool.h"
#include "common/graphics/GraphicElements.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/Trackers.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "resources/cursors/Cursors.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// SelectBuiltInTool looks these ids up through builtInTool, and OnMapKeyUp uses the same test to
// decide how to bring back the earlier tool. ID_CONTINUOUS_ZOOM is not among them, so
// SelectBuiltInTool names it separately. The ranges rely on the numeric order of the ids.
bool isToolCommand(int id)
{
    return (id >= ID_ZOOM_IN && id <= ID_PAN) || id == ID_IDENTIFY || id == ID_SELECT_FEATURES ||
           (id >= ID_LINE_MEASUREMENT && id <= ID_FEATURE_MEASUREMENT) || id == ID_HYPERLINK || id == ID_SNAP_TOLERANCE ||
           id == ID_PIXEL_VIEWER || id == ID_DRAW_SELECT_GRAPHICS || id == ID_DRAW_LABEL;
}

}  // namespace

// Makes the tools, binds them to cmdTarget_ and connects the event sink to the map control.
// cmdTarget_ and mapCtrl_ have to be set before, since both are used here. Each step tests what
// exists already, so it can be called repeatedly.
void CKestrava3View::CompleteViewSetup()
{
    // Each tool once: a later call (the frame rebinding its tools) keeps them.
    auto make = [this](const CLSID& cls) -> ComPtr<IUnknown> {
        ComPtr<IUnknown> tool;
        try {
            tool = kv::com::createInstance<IUnknown>(cls);
        } catch (const std::exception& e) {
            // The tool's commands stay disabled; the log says why.
            qWarning("Map view: a navigation tool is missing: %s", kv::com::errorText(e).c_str());
            // An empty result leaves the member empty, so the next call tries again and
            // builtInTool reports the tool as missing until then.
            return {};
        }
        if (auto item = tool.query<IToolbarItem>()) item->attach(cmdTarget_.get());
        return tool;
    };
    if (!panTool_) panTool_ = make(kv::engine::CLSID_PanTool);
    if (!zoomInTool_) zoomInTool_ = make(kv::engine::CLSID_ZoomInTool);
    if (!zoomOutTool_) zoomOutTool_ = make(kv::engine::CLSID_ZoomOutTool);
    if (!continuousZoomTool_) continuousZoomTool_ = make(kv::engine::CLSID_ContinuousZoomTool);
    // The view's own tools are built directly with a pointer or callback to the view, not created
    // by class id, so they need none of the error handling in make.
    if (!selectTool_) {
        selectTool_ = ComPtr<IUnknown>(static_cast<IKvCommand*>(kv::com::make<SelectFeaturesTool>(this).get()));
        if (auto item = selectTool_.query<IToolbarItem>()) item->attach(cmdTarget_.get());
    }
    windowTools_->makeWindowTools(*this, cmdTarget_.get());
    auto clickTool = [this](std::string caption, std::string tooltip, QCursor shape, ViewClickTool::Click click) {
        ComPtr<IUnknown> tool(static_cast<IKvCommand*>(
            kv::com::make<ViewClickTool>(std::move(caption), std::move(tooltip), std::move(shape), std::move(click)).get()));
        if (auto item = tool.query<IToolbarItem>()) item->attach(cmdTarget_.get());
        return tool;
    };
    // Bit 0 of the shift state is the Shift key; the other bits are masked off, so Ctrl or Alt
    // does not change the selection here.
    if (!selectGraphicsTool_)
        selectGraphicsTool_ = clickTool("Select Graphics", "Select graphic elements on the map", Qt::ArrowCursor,
                                        [this](int32_t x, int32_t y, int32_t shift) { SelectGraphicsAt(QPoint(x, y), (shift & 1) != 0); });
    if (!labelTool_)
        labelTool_ = clickTool("Label", "Label features with their attributes by clicking on them",
                               kv::cursors::LoadCursorResource(IDC_DRAWING_TOOL),
                               [this](int32_t x, int32_t y, int32_t) { LabelFeatureAt(x, y); });
    // The measure tools get a function instead of a plain pointer to the view: it returns null
    // once the view is destroyed, so a late result must be checked against that.
    windowTools_->makeMeasureTools([view = QPointer<CKestrava3View>(this)] { return view.data(); }, cmdTarget_.get(),
                                   mapViewSettings().measureSnapping);
    editState_->makeGeometryEditTool(mapViewSettings().showsnaptip != 0, mapViewSettings().snaptoediting);
    if (!sink_) sink_ = kv::com::make<MapViewEventSink>(this);
    // A cookie other than zero means the sink is connected. Without this test each later call
    // would connect it once more, and every map event would arrive several times.
    if (!sinkCookie_)
        if (auto container = mapCtrl_.query<IConnectionPointContainer>()) {
            ComPtr<IConnectionPoint> point;
            if (SUCCEEDED(container->FindConnectionPoint(_IMapCtrlEvents::iid, point.put())) && point)
                point->Advise(static_cast<_IMapCtrlEvents*>(sink_.get()), &sinkCookie_);
        }
}

// Returns an empty pointer when the object could not be made, which both SelectBuiltInTool and
// OnUpdateBuiltInTool test for. Ids the view has no member for are passed on to windowTools_.
ComPtr<IUnknown> CKestrava3View::builtInTool(int id) const
{
    switch (id) {
    case ID_ZOOM_IN: return zoomInTool_;
    case ID_ZOOM_OUT: return zoomOutTool_;
    case ID_PAN: return panTool_;
    case ID_CONTINUOUS_ZOOM: return continuousZoomTool_;
    case ID_SELECT_FEATURES: return selectTool_;
    case ID_DRAW_SELECT_GRAPHICS: return selectGraphicsTool_;
    case ID_DRAW_LABEL: return labelTool_;
    default: return windowTools_->tool(id);
    }
}

void CKestrava3View::registerViewCommands()
{
    // Each entry is the first id of a range, and the expression below finds its last. ID_HYPERLINK
    // and the two drawing ids fall through to the end and form ranges of a single id. A new tool
    // id must lie inside one of these ranges to be handled here.
    for (int first : {ID_ZOOM_IN, ID_IDENTIFY, ID_LINE_MEASUREMENT, ID_HYPERLINK, ID_SNAP_TOLERANCE, ID_DRAW_SELECT_GRAPHICS,
                      ID_DRAW_LABEL}) {
        const int last = first == ID_ZOOM_IN            ? ID_PAN
                         : first == ID_IDENTIFY         ? ID_SELECT_FEATURES
                         : first == ID_LINE_MEASUREMENT ? ID_FEATURE_MEASUREMENT
                         : first == ID_SNAP_TOLERANCE   ? ID_PIXEL_VIEWER
                                                        : first;
        onCommandRange(first, last, [this](int id) { SelectBuiltInTool(id); });
        onUpdateRange(first, last, [this](kv::framework::CmdUI& ui) { OnUpdateBuiltInTool(ui); });
    }
    registerSelectionCommands();
    registerGraphicsSelectionCommands();
    registerIdentifyCommands();
    registerGraphicElementCommands();
    registerGraphicsClipboardCommands();
    onCommand(ID_MAP_SELECT_FEATURES, [this] { OnSelectFeaturesAtPoint(); });
    onUpdate(ID_MAP_SELECT_FEATURES, [this](kv::framework::CmdUI& ui) { ui.Enable(GetActiveMap() != nullptr); });
    onCommand(ID_VIEW_REFRESH, [this] { OnRefresh(); });
    onCommand(ID_VIEW_COPY_TO_CLIPBOARD, [this] { OnCopyToClipboard(); });
    onUpdate(ID_VIEW_COPY_TO_CLIPBOARD, [this](kv::framework::CmdUI& ui) { ui.Enable(GetActiveMap() != nullptr); });
    onCommand(ID_VIEW_SCROLLBARS, [this] { OnToggleScrollBars(); });
    onUpdate(ID_VIEW_SCROLLBARS, [this](kv::framework::CmdUI& ui) { ui.SetCheck(scrollBarsShown()); });
    // One handler serves the whole range and tells zooming in, zooming out and mere centring apart
    // by the id.
    onCommandRange(ID_MAP_FIXED_ZOOM_IN, ID_MAP_MOVE_TO_CENTER, [this](int id) { OnFixedZoomAtPoint(id); });
    onUpdateRange(ID_MAP_FIXED_ZOOM_IN, ID_MAP_MOVE_TO_CENTER, [this](kv::framework::CmdUI& ui) {
        const bool on = IsNavigationEnabled(ui.id());
        ui.Enable(on);
        if (!on) ui.SetCheck(0);
    });
}

// There are three ways in: Snap Tolerance, which has no object; a built-in tool, found by its id;
// and any other id, for which the tool kept by temporaryTools_ is made current again. OnMapKeyUp
// passes -1 to take the last one.
void CKestrava3View::SelectBuiltInTool(int id)
{
    auto& settings = mapViewSettings();
    ComPtr<IKvCommand> command;
    ComPtr<ITool> tool;
    if (id == ID_SNAP_TOLERANCE) {
        // The id is set here because tool stays null on this path and the assignment further down
        // is skipped. The null command then takes the previous tool off the map control.
        settings.currentToolId = id;
    } else if (isToolCommand(id) || id == ID_CONTINUOUS_ZOOM) {
        ComPtr<IUnknown> picked = builtInTool(id);
        // A tool whose object this build lacks changes nothing.
        if (!picked) return;
        command = picked.query<IKvCommand>();
        tool = picked.query<ITool>();
        // Which way a drag zooms follows the options, also when they changed.
        if (auto zoom = picked.query<IContinuousZoomTool>()) zoom->setDirection(settings.upzoomout);
        // The snapping option is passed on and the Measure window opened before the tool becomes
        // current, so both are in place for the first click.
        if (id >= ID_LINE_MEASUREMENT && id <= ID_FEATURE_MEASUREMENT) {
            ApplyMeasureToggle();
            mapWindows().showMeasureWindow(this);
        }
    } else {
        // This reads the kept tool, so the caller must not drop it before this method returns.
        command = temporaryTools_->keptTool().query<IKvCommand>();
        tool = temporaryTools_->keptTool().query<ITool>();
    }
    SetCurrentMapTool(command.get());
    // An object that is only a command, not a tool, has been clicked by now but does not become
    // the current tool, so the remembered id stays.
    if (tool) settings.currentToolId = id;
    if (QWidget* w = mapCtrl_ ? mapCtrl_->widget() : nullptr) {
        if (settings.currentToolId == ID_SELECT_FEATURES) w->setCursor(Qt::ArrowCursor);
        else if (settings.currentToolId == ID_SNAP_TOLERANCE)
            w->setCursor(Qt::CrossCursor);
    }
    if (tool && id == ID_DRAW_LABEL) SetCurrentToolWithCursor(id);
    if (isVisible()) setFocus();
}

void CKestrava3View::OnUpdateBuiltInTool(kv::framework::CmdUI& ui)
{
    const int id = ui.id();
    // A tool the frame's fixed scale forbids is shown unchecked as well as disabled, even if it is
    // the current one.
    if (!IsNavigationEnabled(id)) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    if (id == ID_AREA_MEASUREMENT) {
        auto* d = document();
        if (d && d->GetActiveMapUnit() == 11) {
            ui.Enable(false);
            return;
        }
    }
    // Tools whose objects this build lacks stay disabled rather than doing
    // nothing; Snap Tolerance has none: the view draws its circle itself.
    ui.Enable(id == ID_SNAP_TOLERANCE || builtInTool(id) != nullptr);
    ui.SetCheck(mapViewSettings().currentToolId == id);
}

// The command is clicked first, so it can prepare itself on the target before the control starts
// sending it the mouse. A null command clears the control's tool; a command that is not a tool is
// only clicked and leaves the control's tool in place.
void CKestrava3View::SetCurrentMapTool(IKvCommand* command)
{
    if (command) command->click(cmdTarget_.get());
    auto tool = kv::com::query<ITool>(command);
    if ((!command || tool) && mapCtrl_) mapCtrl_->setCurrentTool(tool.get());
    if (isVisible()) setFocus();
}

// FixedScale 0 leaves the frame free, any other value forbids zooming, and a negative one forbids
// panning too. With 5000, ID_ZOOM_IN gives false and ID_PAN true; with -1 both give false. Without
// a frame everything is allowed, so callers that need one must check for it themselves.
bool CKestrava3View::IsNavigationEnabled(int id)
{
    CMapFrameData* f = GetMapFrame(-99);
    if (!f || f->FixedScale == 0) return true;
    // The two ranges take in every id numbered between their ends, so an id inserted there becomes
    // a zooming command for this test. A zooming command outside them has to be listed by hand.
    const bool zooming = (id >= ID_ZOOM_IN && id <= ID_ZOOM_OUT) || (id >= ID_FIXED_ZOOM_IN && id <= ID_NEXT_EXTENT) ||
                         id == ID_CONTINUOUS_ZOOM || id == ID_MAP_FIXED_ZOOM_IN || id == ID_MAP_FIXED_ZOOM_OUT ||
                         id == ID_MAP_SCALE || id == ID_TABLE_ZOOM_TO || id == ID_TABLE_ZOOM_TO_SELECTED ||
                         id == ID_SELECTION_ZOOM_TO_SELECTED_FEATURES || id == ID_LAYER_ZOOM_TO_BE_VISIBLE ||
                         id == ID_VIEW_ZOOM_TO_ACTIVE_LAYERS || id == ID_LAYER_ZOOM_TO_SELECTED_FEATURES ||
                         id == ID_LAYER_ZOOM_TO_RASTER_RESOLUTION;
    if (zooming) return false;
    // A kept extent also forbids moving the map.
    if (f->FixedScale < 0 && (id == ID_PAN || id == ID_MAP_MOVE_TO_CENTER || id == ID_TABLE_PAN_TO ||
                              id == ID_SELECTION_PAN_TO_SELECTED_FEATURES || id == ID_LAYER_PAN_TO_SELECTED_FEATURES))
        return false;
    return true;
}

void CKestrava3View::RefreshActiveView(int flags)
{
    // Bit 0 drops what the view keeps of the drawn map, and the open vertex
    // pane shows the sketch anew.
    if (flags & 1) ForgetFullExtent();
    // Only one of the two pictures is drawn again: the map control while the map view shows, the
    // page while the layout does. The editing tools are told in either case, as long as there is a
    // target.
    const bool layout = documentFrame().layoutViewActive();
    if (cmdTarget_ && !layout) cmdTarget_->refresh();
    if (cmdTarget_) mapViewEditTools().mapViewRefreshed(*this, flags);
    // Drawing again changes nothing that is saved: what changed the document
    // marked it already.
    if (layout) documentFrame().refreshLayout();
}

// The frame need not be the active one: its transformation is moved in any case, but only the
// active frame is drawn again. An entry without a positive scale moves the centre and keeps the
// present scale.
void CKestrava3View::applyHistoryEntry(CMapFrameData* frame, const CZoomExtents::Entry& e)
{
    auto t = frame ? frame->DisplayTransformation : ComPtr<IDisplayTransformation>();
    if (!t) return;
    t->setCentre(e.x, e.y);
    if (e.scale > 0) t->setScaleRatio(e.scale);
    if (frame == GetMapFrame(-99)) RefreshActiveView(0);
}

void CKestrava3View::PanToPoint(double x, double y)
{
    if (!mapCtrl_) return;
    // Under the page layout only the transformation moves: the page's map
    // frame shows it, the hidden map control does not draw.
    auto t = mapControlTransformation();
    if (t && layoutShown()) t->setCentre(x, y);
    else
        mapCtrl_->centreAt(x, y);
    RedrawLocated();
}

// Fits the extent into the device frame by the tighter of its two directions. The extent must
// already be in the map's coordinates; ZoomToGeometry converts before it calls this.
void CKestrava3View::ZoomToExtent(const WKSEnvelope& e, bool margin)
{
    auto t = mapControlTransformation();
    if (!t || !mapCtrl_) return;
    const double w = e.maxx - e.minx, h = e.maxy - e.miny;
    // An extent that is infinite, not a number or turned inside out leaves the map where it is.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) return;
    // Both sides must be tiny to count as a point. A vertical line has no width but is still
    // fitted by its height.
    if (w < 0.00001 && h < 0.00001) {
        // A point: centre on it and zoom in 20 times, never past 1:1.
        t->setCentre((e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2);
        // The ratio is one over the scale's denominator: 1:10000 is 0.0001 and becomes 0.002, or
        // 1:500. From 1:10 the result would be 2, which is cut to 1.
        double r = t->scaleRatio() * 20;
        if (r > 1) r = 1;
        t->setScaleRatio(r);
        RedrawLocated();
        return;
    }
    const QRect frame = t->deviceFrame();
    if (frame.width() <= 0 || frame.height() <= 0) return;
    // The envelope fills the frame less a thirtieth of it on every side.
    const int mx = margin ? frame.width() / 30 : 0, my = margin ? frame.height() / 30 : 0;
    // At least one pixel remains, so the divisions below never divide by zero.
    const double innerW = std::max(1, frame.width() - 2 * mx), innerH = std::max(1, frame.height() - 2 * my);
    // Map units per pixel, the larger of the two so that the whole extent fits. For a frame of 900
    // by 600 with margins of 30 and 20, the inner part is 840 by 560; an extent of 1680 by 560
    // needs 2 and 1, so 2 is taken.
    const double mupp = std::max(w / innerW, h / innerH);
    if (!(mupp > 0)) return;
    const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
    // The bounds are those of the full frame, not the inner part, which is what leaves the margin
    // visible. In the example the halves are 900 and 600 map units, so 1800 by 1200 is shown
    // around the centre.
    const double hw = frame.width() * mupp / 2, hh = frame.height() * mupp / 2;
    // As in PanToPoint, under the page layout the transformation is set directly, because the map
    // control is hidden then.
    if (layoutShown()) t->setVisibleBounds({cx - hw, cy - hh, cx + hw, cy + hh});
    else
        mapCtrl_->setExtent({cx - hw, cy - hh, cx + hw, cy + hh});
    RedrawLocated();
}

void CKestrava3View::ZoomToGeometry(IGeometry* geometry, bool margin)
{
    if (!geometry || geometry->isEmpty()) return;
    // The extent is taken after the conversion, as ZoomToExtent measures it in the active map's
    // units. If no converted shape comes back, nothing moves.
    if (ComPtr<IGeometry> shown = InActiveMapSystem(geometry)) ZoomToExtent(shown->extent2D(), margin);
}

// Tries the frame's own full extent first, then the map's, then the bounds of the graphics.
// Returns false when none can be used or the frame's scale is fixed, and moves nothing then.
bool CKestrava3View::ZoomToTargetExtent()
{
    CMapFrameData* f = GetMapFrame(-99);
    if (!f || f->FixedScale != 0) return false;
    WKSEnvelope target{};
    bool have = false;
    if (f->UserDefinedFullExtent && !f->UserDefinedFullExtent->isEmpty()) {
        target = f->UserDefinedFullExtent->extent2D();
        have = true;
    } else if (auto map = GetActiveMap()) {
        if (auto full = map->fullExtent(); full && !full->isEmpty()) {
            target = full->extent2D();
            // A full extent whose lower corner is not finite does not count, and the search goes
            // on to the graphics.
            have = std::isfinite(target.minx) && std::isfinite(target.miny);
        }
        // A map of graphics only: the graphics.
        auto elements = map.query<IMapElements>();
        auto graphics = !have && elements ? FindGraphicsLayer(elements.get()) : ComPtr<IGraphicsLayer>();
        for (int32_t i = 0; graphics && i < graphics->count(); ++i) {
            const WKSEnvelope b = graphics->element(i)->bounds();
            // An element without usable bounds would spoil the union, so it is left out.
            if (!std::isfinite(b.minx) || !std::isfinite(b.miny) || b.maxx < b.minx || b.maxy < b.miny) continue;
            // The first usable element replaces target, which may still hold zeros or an unusable
            // map extent. Joined to zeros, a graphic at 5000, 5000 would stretch the result back
            // to the origin.
            if (!have) target = b;
            target = {std::min(target.minx, b.minx), std::min(target.miny, b.miny), std::max(target.maxx, b.maxx),
                      std::max(target.maxy, b.maxy)};
            have = true;
        }
    }
    if (have) ZoomToExtent(target, true);
    return have;
}

void CKestrava3View::FullExtent()
{
    CMapFrameData* f = GetMapFrame(-99);
    // ZoomToTargetExtent returns false for a fixed scale as well. Without this test the fallback
    // below would then zoom a frame that must not change.
    if (!f || f->FixedScale != 0) return;
    if (!ZoomToTargetExtent() && mapCtrl_) mapCtrl_->zoomToFullExtent();
}

void CKestrava3View::FixedZoom(double factor)
{
    auto t = mapControlTransformation();
    if (!t || !mapCtrl_) return;
    // A factor above 1 zooms in. The control wants the denominator: 1:10000 times 1.25 gives a
    // ratio of 0.000125, so 8000 is passed.
    const double r = t->scaleRatio() * factor;
    if (r > 0 && std::isfinite(r)) mapCtrl_->setMapScale(1.0 / r);
    RefreshActiveView(0);
}

void CKestrava3View::OnFixedZoomAtPoint(int id)
{
    // The point of the context menu's click, in the map it was made on.
    auto t = displayTransformation();
    if (!t) throw kv::com::ComError(E_POINTER, IScreenDisplay::iid, "The map view has no display.");
    // The click is converted before anything moves; once the centre has changed, the same pixel
    // would mean another place on the map.
    const WKSPoint p = t->deviceToMap(rightPress_.x(), rightPress_.y());
    t->setCentre(p.x, p.y);
    // The two factors cancel out, 1.25 times 0.8 being 1, so zooming in and then out restores the
    // scale. Any other id of the range keeps the scale and only centres.
    const double factor = id == ID_MAP_FIXED_ZOOM_IN ? 1.25 : id == ID_MAP_FIXED_ZOOM_OUT ? 0.8
                                                                                          : 1.0;
    t->setScaleRatio(t->scaleRatio() * factor);
    // While the view is lent to a viewer, the viewer's control is the one to draw again, not the
    // view's own.
    if (viewerLoan_->display()) {
        if (auto control = ViewEventControl(*this)) control->refresh();
    } else {
        RefreshActiveView(0);
    }
}

namespace {
void zoomCommand(CKestrava3View* view, int id)
{
    // The document frame is asked first, and true means it has dealt with the command, so the map
    // is left alone.
    if (documentFrame().zoomExtentCommand(id)) return;
    CMapFrameData* f = view->GetMapFrame(-99);
    if (!f || f->FixedScale != 0) return;
    if (id == ID_FULL_EXTENT) view->FullExtent();
    else if (id == ID_PREVIOUS_EXTENT)
        f->ZoomExtents.StepBack();
    else if (id == ID_NEXT_EXTENT)
        f->ZoomExtents.StepForward();
}

void fixedZoomCommand(CKestrava3View* view, int id)
{
    // The frame's fixed scale is not tested here: OnMapKeyDown, the only caller, does so before it
    // gets here.
    if (!documentFrame().fixedZoomCommand(id)) view->FixedZoom(id == ID_FIXED_ZOOM_IN ? 1.25 : 0.8);
}
}  // namespace

// Follows a drag with the middle button and then centres the map on the result. track() returns
// only when the drag is over, so the lines after it run with the button already released.
void CKestrava3View::OnMiddleButtonDown(QPoint press)
{
    // The map pressed on: the view's own or a viewer's that it is lent to.
    const ComPtr<IMapCtrl> control = ViewEventControl(*this);
    auto target = control.query<ITrackTarget>();
    auto t = displayTransformation();
    if (!target || !t) return;
    // The press is recorded before tracking starts, because clicked() later decides from it
    // whether the mouse moved.
    middlePan_->pressed(press);
    // The control feeds the drag to the tracker until the button comes up.
    auto tracker = kv::com::make<kv::engine::PanTracker>();
    ComPtr<IGeometry> moved;
    try {
        moved = target->track(tracker.get());
    } catch (const kv::com::ComError& e) {
        // Another tracking runs already: the middle button does nothing then.
        qWarning("Map view: middle-button pan not started: %s", e.what());
        return;
    }
    middlePan_->finished(control->widget());
    // A click without movement centres the map on the point.
    WKSPoint to = t->deviceToMap(press.x(), press.y());
    // After a real drag the tracker's result is the new centre, as a point. Without such a point
    // the map stays put.
    if (!middlePan_->clicked()) {
        auto centre = moved.query<IPoint>();
        if (!centre) return;
        to = {centre->x(), centre->y()};
    }
    // A viewer's control is moved directly. The view's own map goes through PanToPoint, which also
    // handles the page layout.
    if (viewerLoan_->display()) control->centreAt(to.x, to.y);
    else
        PanToPoint(to.x, to.y);
}

namespace {
// Scroll-bar codes of OnScroll.
enum : int { kLineBack = 0,
             kLineOn = 1,
             kPageBack = 2,
             kPageOn = 3,
             kToStart = 6,
             kToEnd = 7 };
}  // namespace

// Each query may come back empty, for instance without a map or a graphics layer; the answer is
// then false. The arrow keys depend on it: while it is true they do not scroll the map.
bool CKestrava3View::graphicsSelected()
{
    auto elements = GetActiveMap().query<IMapElements>();
    auto graphics = elements ? FindGraphicsLayer(elements.get()) : ComPtr<IGraphicsLayer>();
    auto selection = graphics.query<IElementSelection>();
    return selection && selection->selectedCount() > 0;
}

void CKestrava3View::OnMapKeyDown(int key, int shift)
{
    CMapFrameData* f = GetMapFrame(-99);
    // Zooming needs a free scale, while scrolling is also allowed with a positive fixed one.
    // Without a frame both are false.
    const bool zoomOk = f && f->FixedScale == 0;
    const bool scrollOk = f && f->FixedScale >= 0;
    if (key == 0x11) {
        // The state is kept until the key comes up, since later key presses are judged by it: with
        // Ctrl down no temporary tool starts.
        temporaryTools_->setCtrlDown(true);
        return;
    }
    // Delete: the selected features while a session runs (when the menu's
    // Delete is enabled its shortcut takes the key before it comes here).
    if (key == 0x2E) {
        DeleteSelectedFeatures();
        return;
    }
    // Ctrl+Tab: the next map frame (the key event carries Ctrl too, in case
    // the press of Ctrl itself went to another window).
    if (key == 0x09 && (temporaryTools_->ctrlDown() || (shift & kCtrlKey))) {
        // Ctrl is forgotten before the switch. If its release goes to another window, it would
        // otherwise count as held here and block the temporary tools.
        temporaryTools_->setCtrlDown(false);
        documentFrame().activateNextMapFrame();
        return;
    }
    auto& settings = mapViewSettings();
    // The tools of the keys by slot, and whether the frame allows them.
    const std::pair<int, bool> temps[] = {
        {ID_ZOOM_IN, zoomOk}, {ID_ZOOM_OUT, zoomOk}, {ID_PAN, scrollOk}, {ID_CONTINUOUS_ZOOM, zoomOk}};
    // A held key repeats its press. The repeat fails the anyHeld test, so the temporary tool is
    // not saved over the tool that has to come back.
    if (const int slot = MapTemporaryTools::slotOf(key);
        slot >= 0 && !temporaryTools_->ctrlDown() && !temporaryTools_->anyHeld()) {
        const auto [tool, allowed] = temps[slot];
        if (allowed && settings.currentToolId != tool && builtInTool(tool)) {
            // The current id and tool object are saved before the switch, since SelectBuiltInTool
            // replaces both.
            temporaryTools_->holdTool(slot, settings.currentToolId,
                                      mapCtrl_ ? mapCtrl_->currentTool() : ComPtr<ITool>());
            SelectBuiltInTool(tool);
        }
        return;
    }
    // In a frame with a fixed scale these keys reach the last switch, which has no case for them,
    // and do nothing.
    if (zoomOk) {
        switch (key) {
        case 0x2D: zoomCommand(this, ID_FULL_EXTENT); return;
        case 0xBC: zoomCommand(this, ID_PREVIOUS_EXTENT); return;
        case 0xBE: zoomCommand(this, ID_NEXT_EXTENT); return;
        case 0xBB:
        case 0x6B: fixedZoomCommand(this, ID_FIXED_ZOOM_IN); return;
        case 0xBD:
        case 0x6D: fixedZoomCommand(this, ID_FIXED_ZOOM_OUT); return;
        default: break;
        }
    }
    if (!scrollOk) return;
    const bool ctrl = temporaryTools_->ctrlDown() || (shift & kCtrlKey);
    // Home, End, Page Up and Page Down go to the ends with Ctrl, else a page;
    // the arrows a line, unless graphics are selected (they move those).
    switch (key) {
    // The first argument of OnScroll is true for vertical scrolling and false for horizontal.
    case 0x24: OnScroll(false, ctrl ? kToStart : kPageBack); break;
    case 0x23: OnScroll(false, ctrl ? kToEnd : kPageOn); break;
    case 0x25:
        if (!graphicsSelected()) OnScroll(false, kLineBack);
        break;
    case 0x27:
        if (!graphicsSelected()) OnScroll(false, kLineOn);
        break;
    case 0x21: OnScroll(true, ctrl ? kToStart : kPageBack); break;
    case 0x22: OnScroll(true, ctrl ? kToEnd : kPageOn); break;
    case 0x26:
        if (!graphicsSelected()) OnScroll(true, kLineBack);
        break;
    case 0x28:
        if (!graphicsSelected()) OnScroll(true, kLineOn);
        break;
    default: break;
    }
}

void CKestrava3View::OnMapKeyUp(int key, int)
{
    if (key == 0x11) {
        temporaryTools_->setCtrlDown(false);
        return;
    }
    // Keys that hold no temporary tool end here, so only the release of the key that started one
    // brings the earlier tool back.
    if (!temporaryTools_->letGo(MapTemporaryTools::slotOf(key))) return;
    const int previous = temporaryTools_->keptToolId();
    if (temporaryTools_->keptTool()) {
        // The saved object is made current again through the "not built in" road.
        SelectBuiltInTool(isToolCommand(previous) ? previous : -1);
        // Selecting with -1 has written -1 as the current id, so the real one is put back
        // afterwards.
        mapViewSettings().currentToolId = previous;
    } else {
        // No object was current before, as with Snap Tolerance: its id is restored and the control
        // is left without a tool.
        mapViewSettings().currentToolId = previous;
        SetCurrentMapTool(nullptr);
    }
    // This comes last because SelectBuiltInTool may still read the kept tool above.
    temporaryTools_->dropKeptTool();
}
