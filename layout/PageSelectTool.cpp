// The Select Graphics tool on the page: selecting by click or box, moving the
// selection and resizing an element by its handles, the keys that nudge or
// delete the selection, and the graphics menu on a right click. While the
// mouse drags, the view shows the page picture taken when the drag began
// with the dragged outlines over it; the page is drawn afresh once, when the
// button comes up.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/graphics/GraphicElements.h"
#include "document/MapViewSettings.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "engine/control/ICommands.h"
#include "engine/control/VirtualKeys.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/ElementShapes.h"
#include "layout/CLayoutView.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// How near a handle or an element a click must fall, in pixels.
constexpr double kHitPixels = 4;
// A drag shorter than this (in pixels) is a click.
constexpr int kDragPixels = 3;
// The smallest side a resize leaves, in page millimetres.
constexpr double kMinSide = 0.5;

bool selectToolCurrent() { return mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS; }

int32_t keyShift(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? kShiftKey : 0) | ((m & Qt::ControlModifier) ? kCtrlKey : 0) |
           ((m & Qt::AltModifier) ? kAltKey : 0);
}

}  // namespace

QTransform CLayoutView::DragTransform(const WKSEnvelope& start, int handle, double dx, double dy)
{
    if (handle < kHitHandle || handle > kHitHandle + 7) return QTransform::fromTranslate(dx, dy);
    WKSEnvelope e = start;
    switch (handle - kHitHandle) {
    case 0: e.minx += dx; e.maxy += dy; break;
    case 1: e.maxy += dy; break;
    case 2: e.maxx += dx; e.maxy += dy; break;
    case 3: e.maxx += dx; break;
    case 4: e.maxx += dx; e.miny += dy; break;
    case 5: e.miny += dy; break;
    case 6: e.minx += dx; e.miny += dy; break;
    default: e.minx += dx; break;
    }
    // A handle dragged past the opposite side stops short of it.
    if (start.maxx > start.minx) {
        if (e.maxx - e.minx < kMinSide) {
            if (e.minx != start.minx) e.minx = e.maxx - kMinSide;
            else e.maxx = e.minx + kMinSide;
        }
    }
    if (start.maxy > start.miny) {
        if (e.maxy - e.miny < kMinSide) {
            if (e.miny != start.miny) e.miny = e.maxy - kMinSide;
            else e.maxy = e.miny + kMinSide;
        }
    }
    return kv::engine::elements::boxToBox(start, e);
}

void CLayoutView::SelectElementsAt(const QPoint& device, bool shift)
{
    auto s = selection();
    if (!s) return;
    const QPointF p = DeviceToPagePoint(QPointF(device));
    const double tolerance = DeviceToPageDistance(kHitPixels);
    ComPtr<IMapElement> top;
    for (int32_t i = graphicsLayer_->count() - 1; i >= 0 && !top; --i) {
        auto e = graphicsLayer_->element(i);
        if (e->hitTest(p.x(), p.y(), tolerance, s->isSelected(e.get())) > 0) top = e;
    }
    if (shift) {
        if (top && s->isSelected(top.get())) s->unselect(top.get());
        else if (top) s->select(top.get());
    } else if (!top || !s->isSelected(top.get())) {
        // A click on the selection keeps it: it is about to be dragged.
        s->clearSelection();
        if (top) s->select(top.get());
    }
    update();
}

void CLayoutView::SelectElementsIn(const QRect& deviceBox, bool shift)
{
    auto s = selection();
    if (!s) return;
    const QRect r = deviceBox.normalized();
    const QPointF a = DeviceToPagePoint(QPointF(r.topLeft())), b = DeviceToPagePoint(QPointF(r.bottomRight()));
    const WKSEnvelope box{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    // The sinks hear of the new selection once, however many the box holds.
    const kv::engine::ElementBatch batch(graphicsLayer_.get());
    if (!shift) s->clearSelection();
    for (int32_t i = 0; i < graphicsLayer_->count(); ++i) {
        auto e = graphicsLayer_->element(i);
        const WKSEnvelope eb = e->bounds();
        if (eb.minx >= box.minx && eb.maxx <= box.maxx && eb.miny >= box.miny && eb.maxy <= box.maxy) s->select(e.get());
    }
    update();
}

void CLayoutView::MoveSelection(double dx, double dy)
{
    auto s = selection();
    if (!s || s->selectedCount() == 0) return;
    BeginPageEdit();
    const QTransform t = QTransform::fromTranslate(dx, dy);
    for (int32_t i = 0; i < s->selectedCount(); ++i) s->selected(i)->applyTransform(t);
    EndPageEdit();
}

bool CLayoutView::selectToolPress(QMouseEvent* e)
{
    if (!selectToolCurrent()) return false;
    auto s = selection();
    if (e->button() != Qt::LeftButton || !s || !pageSetUp()) return true;
    const QPoint at = e->position().toPoint();
    const QPointF p = DeviceToPagePoint(QPointF(at));
    const double tolerance = DeviceToPageDistance(kHitPixels);
    dragStart_ = dragLast_ = at;
    dragShift_ = (e->modifiers() & Qt::ShiftModifier) != 0;
    dragElements_.clear();
    elementDrag_ = ElementDrag::None;
    // A handle of a selected element resizes that element.
    for (int32_t i = s->selectedCount() - 1; i >= 0 && elementDrag_ == ElementDrag::None; --i) {
        auto el = s->selected(i);
        const int32_t hit = el->hitTest(p.x(), p.y(), tolerance, true);
        if (hit >= kHitHandle) {
            elementDrag_ = ElementDrag::Resize;
            dragHandle_ = hit;
            dragElements_.push_back(el);
        }
    }
    if (elementDrag_ == ElementDrag::None) {
        SelectElementsAt(at, dragShift_);
        bool onSelection = false;
        for (int32_t i = 0; i < s->selectedCount() && !onSelection; ++i)
            onSelection = s->selected(i)->hitTest(p.x(), p.y(), tolerance, true) > 0;
        if (onSelection && !dragShift_) {
            elementDrag_ = ElementDrag::Move;
            dragHandle_ = kHitBody;
            for (int32_t i = 0; i < s->selectedCount(); ++i) dragElements_.push_back(s->selected(i));
        } else if (!onSelection) {
            elementDrag_ = ElementDrag::Box;
        }
    }
    if (elementDrag_ == ElementDrag::None) return true;
    if (!dragElements_.empty()) dragBounds_ = dragElements_.front()->bounds();
    // The page as it is now; the drag draws over this picture only.
    pagePicture_ = QPixmap();
    pagePicture_ = grab();
    return true;
}

bool CLayoutView::selectToolMove(QMouseEvent* e)
{
    if (!selectToolCurrent() || elementDrag_ == ElementDrag::None) return elementDrag_ != ElementDrag::None;
    dragLast_ = e->position().toPoint();
    update();
    return true;
}

bool CLayoutView::selectToolRelease(QMouseEvent* e)
{
    if (elementDrag_ == ElementDrag::None) return selectToolCurrent();
    const ElementDrag drag = elementDrag_;
    elementDrag_ = ElementDrag::None;
    pagePicture_ = QPixmap();
    const QPoint end = e->position().toPoint();
    const bool moved = (end - dragStart_).manhattanLength() >= kDragPixels;
    if (drag == ElementDrag::Box) {
        if (moved) SelectElementsIn(QRect(dragStart_, end), dragShift_);
        update();
        return true;
    }
    if (moved) {
        // Nothing changed before the drag ends: the page is kept from here.
        BeginPageEdit();
        const QPointF d = SnapDragToGuides(dragBounds_, dragHandle_, DeviceToPageDistance(end.x() - dragStart_.x()),
                                           -DeviceToPageDistance(end.y() - dragStart_.y()));
        const QTransform t = DragTransform(dragBounds_, dragHandle_, d.x(), d.y());
        for (auto& el : dragElements_) el->applyTransform(t);
    }
    dragElements_.clear();
    EndPageEdit();
    return true;
}

void CLayoutView::drawElementDrag(QPainter& painter)
{
    painter.drawPixmap(0, 0, pagePicture_);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    if (elementDrag_ == ElementDrag::Box) {
        painter.drawRect(QRect(dragStart_, dragLast_).normalized());
    } else if ((dragLast_ - dragStart_).manhattanLength() >= kDragPixels) {
        const QPointF d = SnapDragToGuides(dragBounds_, dragHandle_, DeviceToPageDistance(dragLast_.x() - dragStart_.x()),
                                           -DeviceToPageDistance(dragLast_.y() - dragStart_.y()));
        const QTransform t = DragTransform(dragBounds_, dragHandle_, d.x(), d.y());
        for (auto& el : dragElements_) {
            const WKSEnvelope b = el->bounds();
            const QRectF r = t.mapRect(QRectF(QPointF(b.minx, b.miny), QPointF(b.maxx, b.maxy)));
            painter.drawRect(PageToDeviceRect({r.left(), r.bottom(), r.right(), r.top(), 0}).normalized());
        }
    }
    painter.restore();
}

void CLayoutView::keyPressEvent(QKeyEvent* e)
{
    // The current tool hears every key first (Escape drops a shape being drawn).
    if (target_) target_->OnKeyDown(kv::engine::virtualKeyOf(e), keyShift(e->modifiers()));
    toUserToolKey("KeyDown", e);
    auto s = selection();
    const bool selected = s && s->selectedCount() > 0;
    const double step = DeviceToPageDistance(1);
    if (selectToolCurrent() && selected) {
        switch (e->key()) {
        case Qt::Key_Left: MoveSelection(-step, 0); return;
        case Qt::Key_Right: MoveSelection(step, 0); return;
        case Qt::Key_Up: MoveSelection(0, step); return;
        case Qt::Key_Down: MoveSelection(0, -step); return;
        case Qt::Key_Delete: OnEditDelete(); return;
        default: break;
        }
    }
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    if (ctrl && e->key() == Qt::Key_Tab) {
        // The next map frame becomes the active one (with one map: the map view).
        documentFrame().activateNextMapFrame();
        return;
    }
    if (pageSetUp() && ScrollKey(e->key(), ctrl, selected)) return;
    if (mapToolShortcut(e, true)) return;
    if (!ctrl) {
        switch (e->key()) {
        case Qt::Key_Insert: OnLayoutZoom(ID_LAYOUT_FULL_EXTENT); return;
        case Qt::Key_Comma: OnLayoutZoom(ID_LAYOUT_PREVIOUS_EXTENT); return;
        case Qt::Key_Period: OnLayoutZoom(ID_LAYOUT_NEXT_EXTENT); return;
        case Qt::Key_Plus:
        case Qt::Key_Equal: OnLayoutZoom(ID_LAYOUT_FIXED_ZOOM_IN); return;
        case Qt::Key_Minus: OnLayoutZoom(ID_LAYOUT_FIXED_ZOOM_OUT); return;
        default: break;
        }
    }
    LayoutViewPlaceholder::keyPressEvent(e);
}

void CLayoutView::contextMenuEvent(QContextMenuEvent* e)
{
    // The page's menu, or with Select Graphics on an element the graphics menu.
    int menu = IDR_LAYOUT_PAGE_POPUP;
    auto s = selection();
    if (selectToolCurrent() && s && pageSetUp()) {
        // The pick tolerance is one pixel of the page.
        const QPointF p = DeviceToPagePoint(QPointF(e->pos()));
        bool hit = false;
        ComPtr<IMapElement> element = HitTestElements(graphicsLayer_.get(), p.x(), p.y(), hit, DeviceToPageDistance(1));
        if (hit) menu = IDR_GRAPHIC_ELEMENT_POPUP;
        if (element) {
            s->clearSelection();
            s->select(element.get());
            RefreshPage(false);
        }
    }
    documentFrame().showMapContextMenu(e->globalPos(), menu);
}
