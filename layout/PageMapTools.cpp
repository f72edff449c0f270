// The map tools and the map navigation commands used on the page: they work
// on the map frame of the current map, and the map view follows the frame.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/values/FixedScales.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/IMapWindows.h"
#include "document/SelectionSettings.h"
#include "engine/control/ICommands.h"
#include "engine/elements/FrameScale.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutView.h"
#include "layout/FrameMapExtent.h"
#include "layout/PageElements.h"
#include "layout/PageRects.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

bool isMapTool(int id)
{
    return (id >= ID_ZOOM_IN && id <= ID_PAN) || id == ID_IDENTIFY || id == ID_SELECT_FEATURES || id == ID_HYPERLINK;
}

bool frameLocked(IMapElement* element)
{
    auto lock = kv::com::query<IMapFrameLock>(element);
    return lock && (lock->lockLevel() != 0 || lock->locked());
}

}  // namespace

// ---- The frame's transformations ----

QRect CLayoutView::frameDeviceRect(IMapElement* frame) const
{
    if (!frame || !transformation_) return {};
    const WKSEnvelope box = frame->bounds();
    // Rounded as the frame rounds it when it draws itself.
    const QRectF f = QRectF(transformation_->mapToDevice(box.minx, box.maxy), transformation_->mapToDevice(box.maxx, box.miny)).normalized();
    return QRect(QPoint(int(std::lround(f.left())), int(std::lround(f.top()))), QSize(int(std::lround(f.width())), int(std::lround(f.height()))));
}

ComPtr<IDisplayTransformation> CLayoutView::frameScreenTransformation(IMapElement* frame) const
{
    auto f = kv::com::query<IMapFrameElement>(frame);
    const QRect device = frameDeviceRect(frame);
    const WKSEnvelope box = frame ? frame->bounds() : WKSEnvelope{};
    if (!f || device.isEmpty() || !(box.maxx > box.minx)) return {};
    return f->mapTransformation(device, device.width() / (box.maxx - box.minx) * 25.4);
}

ComPtr<IDisplayTransformation> CLayoutView::framePaperTransformation(IMapElement* frame) const
{
    auto f = kv::com::query<IMapFrameElement>(frame);
    if (!f) return {};
    // At 254 dots per inch a page millimetre is ten pixels: fine enough that
    // rounding the frame to pixels does not move its scale.
    constexpr double kDpi = 254;
    const WKSEnvelope box = frame->bounds();
    const int w = int(std::lround((box.maxx - box.minx) * 10)), h = int(std::lround((box.maxy - box.miny) * 10));
    if (w < 1 || h < 1) return {};
    return f->mapTransformation(QRect(0, 0, w, h), kDpi);
}

// ---- Showing an extent in the frame ----

namespace {

// A frame's extent as a history entry; the width stands for the scale.
CKvVovRect historyEntry(const WKSEnvelope& e)
{
    CKvVovRect r;
    r.left = e.minx;
    r.top = e.maxy;
    r.right = e.maxx;
    r.bottom = e.miny;
    r.zoom = e.maxx - e.minx;
    return r;
}

}  // namespace

bool CLayoutView::NavigateFrame(const WKSEnvelope& extent, int tool)
{
    auto element = GetMapFrameElement();
    auto f = element.query<IMapFrameElement>();
    if (!f || frameLocked(element.get()) || extent.isEmpty() || !(extent.maxx > extent.minx) || !(extent.maxy > extent.miny))
        return false;
    // The frame's own steps back and forth: what it showed, then the new extent.
    if (frameHistoryOf_.get() != element.get()) {
        frameHistory_.clear();
        frameHistoryOf_ = element;
    }
    if (frameHistory_.size() == 0)
        if (auto t = framePaperTransformation(element.get())) frameHistory_.record(historyEntry(t->visibleBounds()));
    frameHistory_.record(historyEntry(extent));
    showFrameExtent(element.get(), extent, tool);
    return true;
}

void CLayoutView::showFrameExtent(IMapElement* element, const WKSEnvelope& extent, int tool)
{
    auto f = kv::com::query<IMapFrameElement>(element);
    if (!f) return;
    // The map view shows at least what the frame shows; its history records it.
    if (CKestrava3View* view = mapView())
        if (auto t = view->mapControlTransformation()) {
            // One change, so that one history entry records it.
            if (tool == ID_PAN) t->setCentre((extent.minx + extent.maxx) / 2, (extent.miny + extent.maxy) / 2);
            else
                t->setVisibleBounds(extent);
            noteMapViewPlace(t.get());
        }
    mapBoundary_ = extent;
    f->setMapExtent(extent);
    RefreshPage(false);
    markModified();
}

double CLayoutView::frameScaleRatio()
{
    // The scale the page's scale text and scale bar show: on a geographic map
    // measured at the frame's centre latitude.
    const double metresPerMm = kv::engine::GroundMetresPerPageUnit(GetMapFrameElement().get());
    return metresPerMm > 0 && std::isfinite(metresPerMm) ? 1.0 / (metresPerMm * 1000) : 0;
}

bool CLayoutView::setFrameScale(double denominator)
{
    auto element = GetMapFrameElement();
    auto f = element.query<IMapFrameElement>();
    const double now = frameScaleRatio();
    if (!f || !(now > 0) || !(denominator > 0) || !std::isfinite(denominator) || frameLocked(element.get())) return false;
    // What the frame shows, of the frame's own shape, grown with the
    // denominator about its centre (which keeps the latitude the scale is
    // measured at).
    const WKSEnvelope e = f->shownExtent(), box = element->bounds();
    const double bw = box.maxx - box.minx, bh = box.maxy - box.miny;
    const double perMm = std::max((e.maxx - e.minx) / bw, (e.maxy - e.miny) / bh) * denominator * now;
    const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
    return NavigateFrame({cx - bw * perMm / 2, cy - bh * perMm / 2, cx + bw * perMm / 2, cy + bh * perMm / 2}, 0);
}

// ---- Commands ----

void CLayoutView::registerMapToolCommands()
{
    auto mapToolUpdate = [this](kv::framework::CmdUI& ui) {
        CKestrava3View* view = mapView();
        const int id = ui.id();
        if ((id == ID_ZOOM_IN || id == ID_ZOOM_OUT) && view && !view->IsNavigationEnabled(id)) {
            ui.SetCheck(0);
            ui.Enable(false);
            return;
        }
        ui.Enable(pageSetUp());
        ui.SetCheck(mapViewSettings().currentToolId == id);
    };
    onCommandRange(ID_ZOOM_IN, ID_PAN, [this](int id) { OnMapTool(id); });
    onUpdateRange(ID_ZOOM_IN, ID_PAN, mapToolUpdate);
    onCommandRange(ID_IDENTIFY, ID_SELECT_FEATURES, [this](int id) { OnMapTool(id); });
    onUpdateRange(ID_IDENTIFY, ID_SELECT_FEATURES, mapToolUpdate);
    onCommand(ID_HYPERLINK, [this] { OnMapTool(ID_HYPERLINK); });
    onUpdate(ID_HYPERLINK, mapToolUpdate);

    // The map's navigation commands act on the current map's frame.
    onCommandRange(ID_FIXED_ZOOM_IN, ID_NEXT_EXTENT, [this](int id) { OnFrameNavigation(id); });
    onUpdateRange(ID_FIXED_ZOOM_IN, ID_NEXT_EXTENT, [this](kv::framework::CmdUI& ui) {
        ui.SetCheck(0);
        const int id = ui.id();
        CKestrava3View* view = mapView();
        CMapFrameData* f = view ? view->GetMapFrame(-99) : nullptr;
        auto element = GetMapFrameElement();
        if (!view || !f || !element || frameLocked(element.get()) || !view->IsNavigationEnabled(id)) {
            ui.Enable(false);
            return;
        }
        const bool ownHistory = frameHistoryOf_.get() == element.get();
        if (id == ID_PREVIOUS_EXTENT) ui.Enable(f->FixedScale == 0 && ownHistory && frameHistory_.canGoBack());
        else if (id == ID_NEXT_EXTENT)
            ui.Enable(f->FixedScale == 0 && ownHistory && frameHistory_.canGoForward());
        else if (id == ID_FULL_EXTENT)
            ui.Enable(f->FixedScale == 0);
        else
            ui.Enable(true);
    });
}

void CLayoutView::OnMapTool(int id)
{
    mapViewSettings().currentToolId = id;
    if (target_) target_->SetCurrentTool(nullptr);
    // The pointer of the map view's own tool of the command.
    QCursor shape(Qt::CrossCursor);
    if (CKestrava3View* view = mapView())
        if (auto tool = view->builtInTool(id).query<ITool>()) shape = tool->cursor();
    setCursor(shape);
    if (isVisible()) setFocus();
}

void CLayoutView::OnFrameNavigation(int id)
{
    CKestrava3View* view = mapView();
    CMapFrameData* f = view ? view->GetMapFrame(-99) : nullptr;
    auto element = GetMapFrameElement();
    auto t = framePaperTransformation(element.get());
    if (!view || !f || !t || frameLocked(element.get()) || !view->IsNavigationEnabled(id)) return;
    switch (id) {
    case ID_FIXED_ZOOM_IN:
    case ID_FIXED_ZOOM_OUT: {
        // The paper scale steps like the map view's: along the frame's fixed
        // scales when it has them, else by a quarter.
        const double r = frameScaleRatio();
        const double next = !f->FixedScales.empty() ? SnapToFixedScale(f->FixedScales, r, id == ID_FIXED_ZOOM_IN ? 0 : 1, lastFixedScale_)
                                                    : r * (id == ID_FIXED_ZOOM_IN ? 1.25 : 0.8);
        if (!(next > 0) || !std::isfinite(next)) return;
        setFrameScale(1.0 / next);
        break;
    }
    case ID_FULL_EXTENT: {
        if (f->FixedScale != 0) return;
        WKSEnvelope target{};
        if (f->UserDefinedFullExtent && !f->UserDefinedFullExtent->isEmpty()) target = f->UserDefinedFullExtent->extent2D();
        else if (auto map = f->Map)
            if (auto full = map->fullExtent(); full && !full->isEmpty()) target = full->extent2D();
        if (target.isEmpty()) return;
        // The extent fills the frame with a thirtieth of it free on every side.
        const QRect all = t->deviceFrame();
        t->setDeviceFrame(all.adjusted(all.width() / 30, all.height() / 30, -all.width() / 30, -all.height() / 30));
        t->setVisibleBounds(target);
        const double scale = t->scaleRatio();
        t->setDeviceFrame(all);
        t->setScaleRatio(scale);
        NavigateFrame(t->visibleBounds(), id);
        break;
    }
    case ID_PREVIOUS_EXTENT:
    case ID_NEXT_EXTENT: {
        // The frame steps through the extents it showed on the page; the
        // map view follows.
        if (f->FixedScale != 0 || frameHistoryOf_.get() != element.get()) return;
        const CKvVovRect* e = id == ID_PREVIOUS_EXTENT ? frameHistory_.back() : frameHistory_.forward();
        if (e) showFrameExtent(element.get(), {e->left, e->bottom, e->right, e->top}, 0);
        break;
    }
    default: break;
    }
    if (isVisible()) setFocus();
}

// ---- The mouse ----

bool CLayoutView::mapToolPress(QMouseEvent* e)
{
    const int tool = mapViewSettings().currentToolId;
    if (e->button() != Qt::LeftButton || !isMapTool(tool)) return false;
    dragStart_ = dragLast_ = e->position().toPoint();
    mapToolCaptured_ = true;
    framePressed_ = false;
    frameElement_ = nullptr;
    auto element = GetMapFrameElement();
    if (!element) return true;
    const QPointF p = DeviceToPagePoint(QPointF(dragStart_));
    if (element->hitTest(p.x(), p.y(), 0, false) <= 0) return true;
    // A locked frame's map is not zoomed or panned.
    if (tool <= ID_PAN && frameLocked(element.get())) return true;
    const QRect r = frameDeviceRect(element.get());
    if (!r.contains(dragStart_)) return true;
    frameElement_ = element;
    frameRect_ = r;
    framePressed_ = true;
    // The drag shows the page as it is now; a pan moves the frame's picture.
    pagePicture_ = grab();
    if (tool == ID_PAN) {
        // The frame alone: what lies over it on the page stays in place.
        const qreal ratio = pagePicture_.devicePixelRatio();
        panPicture_ = QPixmap((QSizeF(r.size()) * ratio).toSize());
        panPicture_.setDevicePixelRatio(ratio);
        panPicture_.fill(Qt::white);
        QPainter p(&panPicture_);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(-r.topLeft());
        display_->startDrawing(&p, QRect());
        element->draw(display_.get(), nullptr);
        display_->finishDrawing();
        // What lies over the frame is drawn again over the moving picture.
        overFrame_.clear();
        const WKSEnvelope fb = element->bounds();
        bool above = false;
        for (int32_t i = 0; i < graphicsLayer_->count(); ++i) {
            auto e = graphicsLayer_->element(i);
            std::vector<ComPtr<IMapElement>> frames;
            kv::layout::CollectFrameElements(e.get(), frames);
            if (std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f.get() == element.get(); })) {
                above = true;
                continue;
            }
            const WKSEnvelope b = e->bounds();
            if (above && b.minx < fb.maxx && b.maxx > fb.minx && b.miny < fb.maxy && b.maxy > fb.miny) overFrame_.push_back(e);
        }
    }
    return true;
}

bool CLayoutView::mapToolMove(QMouseEvent* e)
{
    if (!mapToolCaptured_) return false;
    if (!framePressed_) return true;
    // The pointer stays within the frame while the button is down.
    const QPoint at = e->position().toPoint();
    dragLast_ = QPoint(std::clamp(at.x(), frameRect_.left(), frameRect_.right()), std::clamp(at.y(), frameRect_.top(), frameRect_.bottom()));
    update();
    return true;
}

void CLayoutView::drawMapToolFeedback(QPainter& painter)
{
    painter.drawPixmap(0, 0, pagePicture_);
    if (mapViewSettings().currentToolId == ID_PAN) {
        // The frame's picture follows the pointer; what it uncovers is white.
        const QRect inside = frameRect_.adjusted(1, 1, -1, -1);
        painter.save();
        painter.setClipRect(inside);
        painter.fillRect(inside, Qt::white);
        painter.drawPixmap(frameRect_.topLeft() + (dragLast_ - dragStart_), panPicture_);
        if (!overFrame_.empty()) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            display_->startDrawing(&painter, QRect());
            for (const auto& e : overFrame_) e->draw(display_.get(), nullptr);
            display_->finishDrawing();
        }
        painter.restore();
        return;
    }
    if (mapViewSettings().currentToolId == ID_HYPERLINK) return;
    painter.save();
    painter.setPen(QPen(QColor(32, 32, 32), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(dragStart_, dragLast_).normalized());
    painter.restore();
}

bool CLayoutView::mapToolRelease(QMouseEvent* e)
{
    if (!mapToolCaptured_) return false;
    const int tool = mapViewSettings().currentToolId;
    const bool pressed = framePressed_;
    mapToolCaptured_ = false;
    framePressed_ = false;
    pagePicture_ = QPixmap();
    panPicture_ = QPixmap();
    overFrame_.clear();
    ComPtr<IMapElement> element = std::move(frameElement_);
    frameElement_ = nullptr;
    auto t = pressed ? frameScreenTransformation(element.get()) : ComPtr<IDisplayTransformation>();
    CKestrava3View* view = mapView();
    if (!t || !view) {
        update();
        return true;
    }
    const QPoint at = e->position().toPoint();
    const QPoint up(std::clamp(at.x(), frameRect_.left(), frameRect_.right()), std::clamp(at.y(), frameRect_.top(), frameRect_.bottom()));
    const WKSPoint start = t->deviceToMap(dragStart_.x(), dragStart_.y());
    const WKSPoint end = t->deviceToMap(up.x(), up.y());
    const bool click = up == dragStart_;
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;

    if (tool == ID_IDENTIFY || tool == ID_SELECT_FEATURES) {
        WKSPoint a = start, b = end;
        if (click) {
            // A click takes the selection tolerance around the point.
            const int tol = kv::document::SelectionTolerance();
            a = t->deviceToMap(up.x() - tol, up.y() - tol);
            b = t->deviceToMap(up.x() + tol, up.y() + tol);
        }
        const WKSEnvelope box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (tool == ID_SELECT_FEATURES) {
            auto shape = kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy);
            if (auto sr = t->spatialReference()) shape->setSpatialReference(sr.get());
            view->SelectFeaturesByShape(shape.get(), shift ? 3 : -1, click);
        } else if (auto mt = view->mapControlTransformation()) {
            // The identify pane works in the map view's pixels.
            const QPointF p = mt->mapToDevice(box.minx, box.maxy), q = mt->mapToDevice(box.maxx, box.miny);
            const QRect pixels = QRectF(p, q).normalized().toAlignedRect();
            mapWindows().identifyInRect(view, shift ? 1 : 0, pixels, true);
        }
        RefreshPage(false);
        markModified();
        return true;
    }
    if (tool == ID_HYPERLINK) {
        if (auto mt = view->mapControlTransformation()) view->OpenHyperlinkAt(mt->mapToDevice(end.x, end.y).toPoint());
        update();
        return true;
    }
    // Zoom In, Zoom Out and Pan give the frame a new extent.
    const WKSEnvelope shown = t->visibleBounds();
    if (!NavigateFrame(kv::layout::MapToolExtent(tool, shown, start, end, up.x() == dragStart_.x(), up.y() == dragStart_.y()), tool))
        update();
    return true;
}

// ---- Keys ----

bool CLayoutView::mapToolShortcut(QKeyEvent* e, bool down)
{
    static constexpr int kKeys[3] = {Qt::Key_Z, Qt::Key_X, Qt::Key_C};
    static constexpr int kTools[3] = {ID_ZOOM_IN, ID_ZOOM_OUT, ID_PAN};
    const int slot = int(std::find(std::begin(kKeys), std::end(kKeys), e->key()) - std::begin(kKeys));
    if (slot >= 3 || e->isAutoRepeat()) return false;
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    const bool anyHeld = heldKeys_[0] || heldKeys_[1] || heldKeys_[2];
    if (down) {
        // Ctrl+Z, Ctrl+X and Ctrl+C are edits; a second key while one is held changes nothing.
        if (ctrl || anyHeld) return anyHeld;
        auto& settings = mapViewSettings();
        CKestrava3View* view = mapView();
        if (settings.currentToolId == kTools[slot] || (view && !view->IsNavigationEnabled(kTools[slot]))) return true;
        toolBeforeShortcut_ = settings.currentToolId;
        heldKeys_[slot] = true;
        OnMapTool(kTools[slot]);
        return true;
    }
    if (!heldKeys_[slot]) return false;
    heldKeys_[slot] = false;
    if (heldKeys_[0] || heldKeys_[1] || heldKeys_[2] || toolBeforeShortcut_ == 0) return true;
    const int before = std::exchange(toolBeforeShortcut_, 0);
    // The tool before comes back through its own command, so a drawing tool
    // is made current on the page again.
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (!frame || !frame->router() || !frame->router()->execute(before)) {
        mapViewSettings().currentToolId = before;
        unsetCursor();
    }
    return true;
}

void CLayoutView::keyReleaseEvent(QKeyEvent* e)
{
    toUserToolKey("KeyUp", e);
    if (mapToolShortcut(e, false)) return;
    LayoutViewPlaceholder::keyReleaseEvent(e);
}
