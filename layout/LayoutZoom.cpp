// The page zoom: visible area, zoom percent, history and the layout's
// navigation commands and mouse.
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "document/CKestrava3View.h"
#include "layout/CLayoutView.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 1000;
// A drag shorter than this is a click.
constexpr int kClickPixels = 4;

}  // namespace

void CLayoutView::ApplyVisibleArea(bool keepDisplay)
{
    if (!transformation_) return;
    if (!keepDisplay)
        transformation_->setVisibleBounds({visible_.left, visible_.bottom, visible_.right, visible_.top});
    visible_.zoom = transformation_->scaleRatio();
    const double scale = visible_.zoom;
    const double res = transformation_->resolution();
    mmPerPixel_ = scale > 0 && res > 0 ? 1.0 / (res * 100 / 2.54 * scale) : -1;
}

int CLayoutView::zoomPercent() const
{
    // 2540 / (screen dots per inch x page millimetres per pixel).
    const double dpi = transformation_->resolution();
    return mmPerPixel_ > 0 ? int(std::lround(2540.0 / (dpi * mmPerPixel_))) : 0;
}

void CLayoutView::SetVisibleArea(bool record, bool widen, const CKvVovRect& area)
{
    if (IsDoubleRectZero(area)) return;
    CKvVovRect r = area;
    if (widen) {
        const double dx = std::abs(r.right - r.left) / 30, dy = std::abs(r.top - r.bottom) / 30;
        r.left -= dx;
        r.right += dx;
        r.top += dy;
        r.bottom -= dy;
    }
    if (r.right == r.left) {
        r.left -= 0.5;
        r.right += 0.5;
    }
    if (r.top == r.bottom) {
        r.top += 0.5;
        r.bottom -= 0.5;
    }
    requested_ = r;
    visible_ = r;
    ApplyVisibleArea(false);
    const double dpi = transformation_->resolution();
    const double zoom = mmPerPixel_ > 0 ? 2540.0 / (dpi * mmPerPixel_) : 100;
    if (zoom < kMinPercent)
        SetPaperScale(kMinPercent);
    else if (zoom > kMaxPercent)
        SetPaperScale(kMaxPercent);
    else
        RefreshPage(record);
}

void CLayoutView::RefreshPage(bool record)
{
    update();
    if (record) history_.record(visible_);
    markModified();
}

void CLayoutView::SetPaperScale(int percent)
{
    if (!paperKnown_) return;
    percent = std::clamp(percent, kMinPercent, kMaxPercent);
    transformation_->setScaleRatio(percent / 100000.0);
    const WKSEnvelope b = transformation_->visibleBounds();
    visible_.left = b.minx;
    visible_.bottom = b.miny;
    visible_.right = b.maxx;
    visible_.top = b.maxy;
    ApplyVisibleArea(true);
    RefreshPage(true);
}

void CLayoutView::registerCommands()
{
    onCommandRange(ID_LAYOUT_ZOOM_IN, ID_LAYOUT_NEXT_EXTENT, [this](int id) { OnLayoutZoom(id); });
    onUpdateRange(ID_LAYOUT_ZOOM_IN, ID_LAYOUT_PAN, [](kv::framework::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(mapViewSettings().currentToolId == ui.id());
    });
    onUpdateRange(ID_LAYOUT_FIXED_ZOOM_IN, ID_LAYOUT_FULL_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(pageSetUp()); });
    onUpdate(ID_LAYOUT_PREVIOUS_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(history_.canGoBack()); });
    onUpdate(ID_LAYOUT_NEXT_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(history_.canGoForward()); });
    onCommand(ID_LAYOUT_TOGGLE_DRAFT_MODE, [this] { OnToggleDraftMode(); });
    onUpdate(ID_LAYOUT_TOGGLE_DRAFT_MODE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(draftMode_);
    });
    registerInsertCommands();
}

void CLayoutView::OnLayoutZoom(int id)
{
    setFocus();
    switch (id) {
    case ID_LAYOUT_ZOOM_IN:
    case ID_LAYOUT_ZOOM_OUT:
    case ID_LAYOUT_PAN:
        mapViewSettings().currentToolId = id;
        setCursor(id == ID_LAYOUT_PAN ? Qt::OpenHandCursor : Qt::CrossCursor);
        break;
    case ID_LAYOUT_FIXED_ZOOM_IN:
        SetVisibleArea(true, false, kv::layout::ScaledRect(visible_, 0.8));
        break;
    case ID_LAYOUT_FIXED_ZOOM_OUT:
        SetVisibleArea(true, false, kv::layout::ScaledRect(visible_, 1.25));
        break;
    case ID_LAYOUT_FULL_EXTENT:
        SetVisibleArea(true, true, page_);
        break;
    case ID_LAYOUT_PREVIOUS_EXTENT:
        if (const CKvVovRect* e = history_.back()) SetVisibleArea(false, false, *e);
        break;
    case ID_LAYOUT_NEXT_EXTENT:
        if (const CKvVovRect* e = history_.forward()) SetVisibleArea(false, false, *e);
        break;
    default:
        break;
    }
}

void CLayoutView::OnToggleDraftMode()
{
    draftMode_ = !draftMode_;
    const auto frames = CollectMapFrameElements();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (auto f = it->query<IMapFrameElement>()) f->setDraftMode(draftMode_);
    if (frames.empty()) return;
    update();
    markModified();
}

// ---- The layout tools on the page: a click or a box zooms, a drag pans ----

void CLayoutView::mousePressEvent(QMouseEvent* e)
{
    const int tool = mapViewSettings().currentToolId;
    if (e->button() != Qt::LeftButton || !pageSetUp() ||
        (tool != ID_LAYOUT_ZOOM_IN && tool != ID_LAYOUT_ZOOM_OUT && tool != ID_LAYOUT_PAN))
        return;
    dragging_ = true;
    dragStart_ = dragLast_ = e->position().toPoint();
    dragArea_ = visible_;
    if (tool == ID_LAYOUT_PAN) setCursor(Qt::ClosedHandCursor);
}

void CLayoutView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    double x = 0, y = 0;
    if (pagePointAt(at, x, y)) Q_EMIT pagePointerMoved(at, x, y);
    if (!dragging_) return;
    dragLast_ = at;
    if (mapViewSettings().currentToolId == ID_LAYOUT_PAN) {
        // The page follows the mouse; the map frames show their kept pictures.
        const double dx = DeviceToPageDistance(at.x() - dragStart_.x());
        const double dy = DeviceToPageDistance(at.y() - dragStart_.y());
        transformation_->setCentre(kv::layout::CentreX(dragArea_) - dx, kv::layout::CentreY(dragArea_) + dy);
    }
    update();
}

void CLayoutView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    const int tool = mapViewSettings().currentToolId;
    const QPoint end = e->position().toPoint();
    const bool click = (end - dragStart_).manhattanLength() < kClickPixels;
    if (tool == ID_LAYOUT_PAN) {
        setCursor(Qt::OpenHandCursor);
        const WKSEnvelope b = transformation_->visibleBounds();
        SetVisibleArea(true, false, {b.minx, b.maxy, b.maxx, b.miny, visible_.zoom});
        return;
    }
    const QPointF a = DeviceToPagePoint(QPointF(dragStart_)), b = DeviceToPagePoint(QPointF(end));
    CKvVovRect box{std::min(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.x(), b.x()), std::min(a.y(), b.y()),
                   visible_.zoom};
    CKvVovRect target;
    if (click) {
        // A click halves or doubles the visible area about the point.
        const double f = tool == ID_LAYOUT_ZOOM_IN ? 0.5 : 2.0;
        target = kv::layout::ScaledRect(visible_, f);
        const double dx = b.x() - kv::layout::CentreX(target), dy = b.y() - kv::layout::CentreY(target);
        target.left += dx;
        target.right += dx;
        target.top += dy;
        target.bottom += dy;
    } else if (tool == ID_LAYOUT_ZOOM_IN) {
        target = box;
    } else {
        // Zoom out: what is visible now fits into the box.
        const double f = std::max(kv::layout::RectWidth(visible_) / std::max(kv::layout::RectWidth(box), 1e-9),
                                  kv::layout::RectHeight(visible_) / std::max(kv::layout::RectHeight(box), 1e-9));
        target = kv::layout::ScaledRect(visible_, f);
        const double dx = kv::layout::CentreX(box) - kv::layout::CentreX(visible_), dy = kv::layout::CentreY(box) - kv::layout::CentreY(visible_);
        target.left -= dx * f;
        target.right -= dx * f;
        target.top -= dy * f;
        target.bottom -= dy * f;
    }
    SetVisibleArea(true, false, target);
}

void CLayoutView::wheelEvent(QWheelEvent* e)
{
    if (!pageSetUp() || e->angleDelta().y() == 0) return;
    OnLayoutZoom(e->angleDelta().y() > 0 ? ID_LAYOUT_FIXED_ZOOM_IN : ID_LAYOUT_FIXED_ZOOM_OUT);
    e->accept();
}
