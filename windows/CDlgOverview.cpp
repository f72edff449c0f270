/*
 * Shows one layer of the map in a small window, with a box marking what the main map shows, and
 * lets the user drag that box to move or resize the main map's extent. Render starts the layer's
 * picture and ComputeBox places the box; the sink triggers both when the main map has drawn. In a
 * gesture the moves shape rubber_, the release makes it box_, and ApplyBox turns that into the
 * main map's extent, whose redrawing places the box anew. While another map is active enabled_ is
 * off and gestures do nothing.
 */
#include "windows/CDlgOverview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/data/IFeature.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "windows/CDlgOverviewProp.h"
#include "windows/MapDrawnSink.h"

using kv::com::ComPtr;
using namespace kv::framework;

namespace {

constexpr int kOverviewTemplate = 7200;

int roundToPixel(double v) { return static_cast<int>(std::lround(v)); }

// The layers of a map at any depth, hidden ones too, group layers left out.
LayerArray layersOf(IMap* map)
{
    LayerArray layers;
    if (auto group = kv::com::query<ILayerGroup>(map)) CollectLayers(group.get(), layers, true, false, true);
    return layers;
}

}  // namespace

// Starts no picture yet; that comes with a resize or a drawing of the main map. The map is fixed
// here, and a later change of the active map just switches the window on or off.
CDlgOverview::CDlgOverview(IMapCtrl* mapCtrl, CKestrava3View* view)
    : CKvDialog(kOverviewTemplate, view ? view->window() : nullptr), mapCtrl_(mapCtrl), view_(view), picture_([this] { update(); })
{
    setWindowTitle(tr("Overview"));
    setWindowFlag(Qt::Tool);
    // The window paints all of itself from its picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(60, 45);
    // 160 by 122 dialog units.
    resize(240, 198);
    sink_ = kv::com::make<MapDrawnSink>();
    sink_->drawn = [this] { onMapDrawn(); };
    connectSink();
    if (mapCtrl_) map_ = mapCtrl_->currentMap();
}

// The sink's handler holds a bare pointer to the window, so the connection has to end before the
// window does.
CDlgOverview::~CDlgOverview() { disconnectSink(); }

// The caller need not delete the window, as OnCancel does that. Null when the view has no map
// control.
CDlgOverview* CDlgOverview::Open(CKestrava3View* view)
{
    if (!view || !view->mapControl()) return nullptr;
    auto* window = new CDlgOverview(view->mapControl().get(), view);
    if (CKestrava3Doc* doc = view->document()) window->setExtentSymbol(doc->overviewExtentSymbol.get());
    window->Create(view->window());
    window->raise();
    return window;
}

// Does nothing while a connection is live, so a repeated call does not make onMapDrawn run twice
// per drawing.
void CDlgOverview::connectSink()
{
    if (!mapCtrl_ || connection_.connected()) return;
    connection_ = kv::com::Connection::to(mapCtrl_.get(), _IMapCtrlEvents::iid, static_cast<_IMapCtrlEvents*>(sink_.get()));
}

void CDlgOverview::disconnectSink() { connection_.disconnect(); }

void CDlgOverview::OnCancel()
{
    // Closed for good: the frame's list forgets the window when it goes.
    CKvDialog::OnCancel();
    deleteLater();
}

ComPtr<IDisplayTransformation> CDlgOverview::mainTransformation() const
{
    auto display = mapCtrl_ ? mapCtrl_->display() : nullptr;
    return display ? display->transformation() : nullptr;
}

uint32_t CDlgOverview::backgroundColor() const
{
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    return doc ? doc->overviewBackground : 0xFFFFFFu;
}

// Builds a new display and transformation for each picture from the main map's settings and the
// window's size, sets them to the reference layer's extent, starts the drawing and places the box.
void CDlgOverview::Render()
{
    if (!mapCtrl_) return;
    const QSize size = this->size();
    auto display = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    auto main = mapCtrl_->display();
    display->setBackgroundColor(backgroundColor());
    if (main) display->setRop2(main->rop2());
    auto mainT = main ? main->transformation() : nullptr;
    auto t = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_DisplayTransformation);
    if (mainT) {
        t->setExtraInt(mainT->extraInt());
        t->setExtraReal(mainT->extraReal());
    }
    t->setDeviceFrame(QRect(QPoint(0, 0), size));
    // Has to come before the layer's extent is asked for below, which is requested in this system.
    if (mainT) t->setSpatialReference(mainT->spatialReference().get());
    display->setTransformation(t.get());

    // Null before a layer was first taken and again after the layer left the map. The map's first
    // layer is chosen and then kept for later pictures.
    if (!referenceLayer_) {
        LayerArray layers = layersOf(map_.get());
        if (!layers.empty()) referenceLayer_ = layers.front();
    }
    if (!referenceLayer_) {
        // Only the background; the box stays where it was.
        blank_ = true;
        update();
        return;
    }
    blank_ = false;
    auto dataset = referenceLayer_.query<IVovDataset>();
    auto extent = dataset ? dataset->extent(t->spatialReference().get()) : nullptr;
    if (extent && !extent->isEmpty()) t->setVisibleExtent(extent.get());
    std::vector<kv::engine::BackgroundDrawing::Task> tasks;
    auto group = map_.query<ILayerGroup>();
    if (group && group->count() > 0) tasks.push_back(MapWindowPicture::layerTask(referenceLayer_.get(), t.get()));
    const bool antialiasing = main.query<IScreenDisplay>() ? main.query<IScreenDisplay>()->antialiasing() : true;
    picture_.start(t.get(), std::move(tasks), backgroundColor(), antialiasing);
    // ComputeBox reads overviewDisplay_, so the new display must be in place first.
    overviewDisplay_ = display;
    ComputeBox();
    update();
}

// Puts the main map's visible bounds into window pixels. Device y grows downwards, so the top
// comes from maxy and the bottom from miny: corners at (60.5, 90.2) and (180.4, 20.6) give left
// 61, top 21, right 180, bottom 90. The old box stays when either transformation is missing.
void CDlgOverview::ComputeBox()
{
    auto overviewT = overviewDisplay_ ? overviewDisplay_->transformation() : nullptr;
    auto mainT = mainTransformation();
    if (!overviewT || !mainT) return;
    const WKSEnvelope e = mainT->visibleBounds();
    const QPointF max = overviewT->mapToDevice(e.maxx, e.maxy);
    const QPointF min = overviewT->mapToDevice(e.minx, e.miny);
    box_ = {roundToPixel(min.x()), roundToPixel(max.y()), roundToPixel(max.x()), roundToPixel(min.y())};
}

// Waits for the drawing in progress, since until then the picture may not be complete.
QImage CDlgOverview::waitForPicture()
{
    picture_.wait();
    return picture_.picture();
}

void CDlgOverview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = kv::engine::colorFromRef(backgroundColor());
    const QImage& picture = picture_.picture();
    if (blank_ || picture.isNull())
        painter.fillRect(rect(), background);
    else if (picture.size() == size())
        painter.drawImage(QPoint(0, 0), picture);
    else  // Until the picture of the new size is drawn.
        painter.drawImage(rect(), picture);

    if (extentSymbol_ && overviewDisplay_) {
        auto display = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
        display->setTransformation(overviewDisplay_->transformation().get());
        display->startDrawing(&painter, rect());
        // The first corner is repeated to close the ring, hence five points for four corners.
        const QPointF ring[5] = {QPointF(box_.left, box_.top), QPointF(box_.left, box_.bottom),
                                 QPointF(box_.right, box_.bottom), QPointF(box_.right, box_.top),
                                 QPointF(box_.left, box_.top)};
        const int32_t five = 5;
        extentSymbol_->setupDraw(display.get());
        extentSymbol_->draw(ring, &five, 1);
        extentSymbol_->resetDraw();
        display->finishDrawing();
    }
    if (!rubber_.empty()) {
        // The rectangle the gesture would give, inverted over the picture.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        // A Box ends before its right and bottom values, while a QRect made from two points
        // includes both: 10 to 50 becomes 10 to 49.
        painter.drawRect(QRect(QPoint(rubber_.left, rubber_.top), QPoint(rubber_.right - 1, rubber_.bottom - 1)));
    }
}

void CDlgOverview::resizeEvent(QResizeEvent* e)
{
    CKvDialog::resizeEvent(e);
    if (enabled_) Render();
}

// A square of 7 by 7 pixels about the corner: for a corner at 100 the values 97 to 103 match.
bool CDlgOverview::inHandle(QPoint p, int cx, int cy)
{
    return p.x() >= cx - 3 && p.x() < cx + 4 && p.y() >= cy - 3 && p.y() < cy + 4;
}

bool CDlgOverview::inBox(QPoint p, const Box& b)
{
    return p.x() >= b.left && p.x() < b.right && p.y() >= b.top && p.y() < b.bottom;
}

// The order settles overlaps: on a box so small that its handles cover each other, the top left
// wins.
CDlgOverview::Corner CDlgOverview::cornerAt(QPoint p) const
{
    if (inHandle(p, box_.left, box_.top)) return kTopLeft;
    if (inHandle(p, box_.right, box_.top)) return kTopRight;
    if (inHandle(p, box_.left, box_.bottom)) return kBottomLeft;
    if (inHandle(p, box_.right, box_.bottom)) return kBottomRight;
    return kNoCorner;
}

// The corner held since the press, whereas cornerAt tells which one is under the pointer now.
CDlgOverview::Corner CDlgOverview::corner() const
{
    for (int i = 0; i < 4; ++i)
        if (corners_[i]) return Corner(i);
    return kNoCorner;
}

// Each movement starts again from box_, which the gesture leaves unchanged until the release, so
// one step's result does not carry into the next. The main map is not touched here.
void CDlgOverview::OnMouseMove(QPoint p)
{
    if (!enabled_) return;
    lastMouse_ = p;
    gesture_ = box_;
    const Corner at = cornerAt(p);
    // A held corner keeps its cursor even when the pointer has left the handle.
    if (at == kTopLeft || at == kBottomRight || corners_[kTopLeft] || corners_[kBottomRight])
        setCursor(Qt::SizeFDiagCursor);
    else if (at == kTopRight || at == kBottomLeft || corners_[kTopRight] || corners_[kBottomLeft])
        setCursor(Qt::SizeBDiagCursor);
    else if (inBox(p, box_))
        setCursor(Qt::SizeAllCursor);
    if (moving_) {
        setCursor(Qt::SizeAllCursor);
        const int w = gesture_.right - gesture_.left, h = gesture_.bottom - gesture_.top;
        // Keeps the grabbed point under the pointer. A box from (40, 30) to (100, 70) grabbed at
        // (50, 40) has the offset (10, 10); at (70, 45) the rectangle runs from (60, 35) to (120,
        // 75).
        const int left = p.x() - grabOffset_.x(), top = p.y() - grabOffset_.y();
        rubber_ = {left, top, left + w, top + h};
        update();
    } else if (resizing_) {
        Box r = gesture_;
        switch (corner()) {
        case kTopLeft: r.left = p.x(), r.top = p.y(); break;
        case kTopRight: r.right = p.x(), r.top = p.y(); break;
        case kBottomLeft: r.left = p.x(), r.bottom = p.y(); break;
        case kBottomRight: r.right = p.x(), r.bottom = p.y(); break;
        case kNoCorner: break;
        }
        // A corner may be dragged past the opposite side: left 40 pulled to 120 with right at 100
        // becomes 100 to 120.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        rubber_ = r;
        update();
    }
}

void CDlgOverview::OnLButtonDown(QPoint p)
{
    if (!enabled_) return;
    // The press is where the pointer is, also without a movement before it.
    lastMouse_ = p;
    gesture_ = box_;
    // Holds back the Render of onMapDrawn until the release, so a main map drawing in between
    // cannot move the box under the gesture.
    notPressed_ = false;
    const Corner at = cornerAt(p);
    if (at != kNoCorner) corners_[at] = true;
    if (at != kNoCorner) {
        // The grab brings the moves and the release here even when the pointer leaves the window;
        // OnLButtonUp gives it back.
        grabMouse();
        resizing_ = true;
        grabOffset_ = p - QPoint(gesture_.left, gesture_.top);
    } else if (inBox(p, box_)) {
        grabMouse();
        moving_ = true;
        grabOffset_ = p - QPoint(gesture_.left, gesture_.top);
        pressPoint_ = p;
    } else {
        // Beside the box: the main map centres on the point.
        ApplyBox();
        refreshMainMap();
    }
}

// Turns the gesture into a new box. box_ has to be set before ApplyBox reads it, and resizing_ and
// moving_ are cleared after it because they tell it what to change.
void CDlgOverview::OnLButtonUp(QPoint p)
{
    if (!enabled_) return;
    releaseMouse();
    const bool cornerGesture = corner() != kNoCorner;
    const Box rubber = rubber_;
    if (!rubber.empty()) {
        box_ = rubber;
    } else if (!cornerGesture) {
        // A click: the box is shown about the point until the main map has
        // drawn again and placed it where the map is.
        const int cx = (box_.left + box_.right) / 2, cy = (box_.top + box_.bottom) / 2;
        // Shifts the box by the distance from its middle to the click, keeping its size: for 40 to
        // 100 and a click at 90, the middle 70 moves by 20, giving 60 to 120.
        box_.left += p.x() - cx;
        box_.right += p.x() - cx;
        box_.top += p.y() - cy;
        box_.bottom += p.y() - cy;
        moving_ = true;
    }
    if (moving_) {
        // A drag that ends where it was pressed leaves the main map alone.
        if (!rubber.empty() && p != pressPoint_) {
            ApplyBox();
            refreshMainMap();
        }
    } else if (cornerGesture && !rubber.empty()) {
        ApplyBox();
        refreshMainMap();
    }
    // Every gesture ends with the release: a corner pressed and let go
    // without a movement leaves nothing to follow the pointer afterwards.
    rubber_ = {};
    moving_ = false;
    resizing_ = false;
    for (bool& c : corners_) c = false;
    notPressed_ = true;
    update();
}

// Changes the main map's transformation without drawing; the callers follow with refreshMainMap. A
// resize sets bounds and centre, a move sets the centre to the middle of the box, and a press
// beside the box centres on lastMouse_.
void CDlgOverview::ApplyBox()
{
    if (!enabled_ || !overviewDisplay_) return;
    auto overviewT = overviewDisplay_->transformation();
    auto mainT = mainTransformation();
    if (!overviewT || !mainT) return;
    if (resizing_) {
        const WKSPoint first = overviewT->deviceToMap(box_.right, box_.top);
        const WKSPoint second = overviewT->deviceToMap(box_.left, box_.bottom);
        // A box without width or height would give empty bounds, so the extent is then left as it
        // is.
        if (first.x > second.x && first.y > second.y) mainT->setVisibleBounds({second.x, second.y, first.x, first.y});
    }
    QPoint centre = lastMouse_;
    if (moving_ || resizing_)
        centre = QPoint(box_.left + (box_.right - box_.left) / 2, box_.top + (box_.bottom - box_.top) / 2);
    const WKSPoint at = overviewT->deviceToMap(centre.x(), centre.y());
    WKSPoint target = at;
    auto from = overviewT->spatialReference(), to = mainT->spatialReference();
    // The overview took its system from the main map at its last Render. If the two are different
    // objects now, the centre is projected; where that gives no point, the coordinates are used
    // unprojected.
    if (from && to && !kv::com::sameObject(from, to)) {
        auto point = kv::engine::makePoint(at.x, at.y, from.get());
        if (auto projected = point->project(to.get()).query<IPoint>()) target = projected->coords();
    }
    mainT->setCentre(target.x, target.y);
}

void CDlgOverview::refreshMainMap()
{
    if (mapCtrl_) mapCtrl_->refresh();
}

// Follows the main map, which also puts the box where the map really went after a gesture.
void CDlgOverview::onMapDrawn()
{
    if (isVisible() && notPressed_) Render();
}

void CDlgOverview::onLayersChanged()
{
    if (!enabled_ || !referenceLayer_) return;
    // The reference layer is kept while that very layer is in the map; a
    // renamed layer stays, another layer of the same name does not take its place.
    for (const auto& layer : layersOf(map_.get()))
        if (kv::com::sameObject(layer, referenceLayer_)) return;
    referenceLayer_ = nullptr;
    // The layer left the map: the window shows the map's first layer now
    // rather than a layer that is gone until the main map draws again.
    if (isVisible() && notPressed_) Render();
}

// The window stays bound to its own map: another one turns it off, and the return of its own turns
// it on and restores the connection. sameObject is asked too, since two different interface
// pointers can stand for one object.
void CDlgOverview::onActiveMapChanged()
{
    ComPtr<IMap> active = view_ ? view_->GetActiveMap() : nullptr;
    if (active && map_ && (active.get() == map_.get() || kv::com::sameObject(active, map_))) {
        enabled_ = true;
        connectSink();
    } else {
        enabled_ = false;
    }
}

bool CDlgOverview::event(QEvent* e)
{
    switch (windowMessageOf(e)) {
    case WM_KV_LAYERS_CHANGED: onLayersChanged(); return true;
    // The sink listens to the control and not to one map, so it is cut here to keep drawings of
    // the next map from reaching this window.
    case WM_KV_ACTIVE_MAP_CHANGING:
        enabled_ = false;
        disconnectSink();
        return true;
    case WM_KV_ACTIVE_MAP_CHANGED: onActiveMapChanged(); return true;
    default: break;
    }
    return CKvDialog::event(e);
}

void CDlgOverview::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint());
    CKvDialog::mousePressEvent(e);
}

void CDlgOverview::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
    CKvDialog::mouseMoveEvent(e);
}

void CDlgOverview::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
    CKvDialog::mouseReleaseEvent(e);
}

void CDlgOverview::contextMenuEvent(QContextMenuEvent* e)
{
    if (!enabled_) return;
    QMenu menu(this);
    // The work is started by the triggered signal, so the action popupMenu returns is not needed.
    connect(menu.addAction(tr("&Properties...")), &QAction::triggered, this, &CDlgOverview::OnProperties);
    UiSeam::popupMenu(menu, e->globalPos());
}

// Lends the current settings to a modal dialog and takes them back on OK. The colour goes to the
// document, while layer and symbol stay in this window; colour and layer must be stored before
// Render, which reads them. OK marks the document modified even when no value changed.
void CDlgOverview::OnProperties()
{
    if (!enabled_) return;
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    if (!doc) return;
    CDlgOverviewProp dialog(map_.get(), referenceLayer_.get(), this);
    dialog.color = doc->overviewBackground;
    dialog.extentSymbol = extentSymbol_;
    if (dialog.DoModal() != IDOK) return;
    referenceLayer_ = dialog.referenceLayer;
    doc->overviewBackground = dialog.color;
    extentSymbol_ = dialog.extentSymbol.query<IFillSymbol>();
    Render();
    update();
    doc->SetModifiedFlag(true);
}
