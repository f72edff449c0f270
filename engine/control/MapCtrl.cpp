/*
 * Shows a map in a Qt widget and turns the widget's input into view changes, events for sinks and
 * calls to the current tool or tracker. View changes end in requestRedraw, whose timer lets
 * runDraw start a BackgroundDrawing on a copy of the view; showProgress and drawingEnded then
 * compose its result into the display's picture. Meanwhile handlePaint moves and scales the
 * picture it has to fit the present view. The control's state is worked on the interface thread,
 * so the end of a drawing is queued back to it through relay_. The window and its timers come from
 * create; code that uses them checks for null, because the widget can go before the control.
 */
#include "engine/control/MapCtrl.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <QtGlobal>

#include <cmath>

#include "engine/carto/MapDrawTasks.h"
#include "engine/control/Trackers.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/QtHandOver.h"
#include "engine/control/VirtualKeys.h"
#include "engine/display/CancelTracker.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "engine/persist/ObjectCopy.h"
#include "platform/framework/InterfaceThreadWait.h"

namespace kv::engine {

// The values index the table of event ids in handleMouse, so the two orders must stay in step.
enum MouseKind { kPress = 0,
                 kRelease = 1,
                 kMove = 2,
                 kDouble = 3 };

// Forwards window events to the control. Control and widget may go in either order: widgetGone
// tells the control when the widget goes first, release cuts the link when the control does.
class MapCtrlWidget : public QWidget {
public:
    MapCtrlWidget(MapCtrl* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        // Without tracking Qt reports moves only while a button is held, and tools and trackers
        // also follow the pointer between clicks.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Qt no longer erases the widget before a paint, so handlePaint has to cover every pixel
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    ~MapCtrlWidget() override
    {
        if (owner_) owner_->widgetGone();
    }
    // Called before the control deletes the widget, so that the widget's destructor does not call
    // back into a control being destroyed.
    void release() { owner_ = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (owner_) owner_->handleMouse(kPress, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (owner_) owner_->handleMouse(kRelease, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (owner_) owner_->handleMouse(kMove, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (owner_) owner_->handleMouse(kDouble, e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (owner_) owner_->handleWheel(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (owner_) owner_->handleKey(true, e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (owner_) owner_->handleKey(false, e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (owner_) owner_->handlePaint(p);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (owner_) owner_->handleResize();
    }

private:
    MapCtrl* owner_;
};

namespace {

// Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255.
QColor colorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Several held buttons add up in one mask; a button other than these three contributes nothing, so
// the result may be 0.
int32_t buttonMask(Qt::MouseButtons b)
{
    int32_t m = 0;
    if (b & Qt::LeftButton) m |= kButtonLeft;
    if (b & Qt::RightButton) m |= kButtonRight;
    if (b & Qt::MiddleButton) m |= kButtonMiddle;
    return m;
}

}  // namespace

// A control made this way has no widget and no timers yet; create adds them.
MapCtrl::MapCtrl()
    : cancel_(kv::com::make<CancelTracker>()),
      events_(kv::com::make<kv::com::ConnectionPoint<_IMapCtrlEvents>>()),
      relay_(std::make_unique<QObject>())
{
    auto screen = kv::com::make<ScreenDisplay>();
    // A plain pointer to the concrete display for the calls its interface lacks; display_ holds
    // the reference that keeps it valid.
    screen_ = screen.get();
    display_ = screen;
    display_->setBackgroundColor(backColor_);
}

MapCtrl::~MapCtrl()
{
    // Sinks are dropped first, so none hears from a control that is half gone.
    events_->clear();
    // The drawings hold no part of the control, but their ends come back to it.
    if (drawing_) stopped_.push_back(std::move(drawing_));
    // Waiting matters because the finished callbacks hold a bare pointer to this control. Ends
    // already queued are dropped by Qt when relay_ is destroyed.
    for (auto& d : stopped_) {
        d->cancel();
        d->wait();
    }
    if (widget_) {
        widget_->release();
        delete widget_.data();
    }
}

// The widget belongs to its Qt parent as usual, but the control deletes it too if it is still
// there when the control goes.
kv::com::ComPtr<IMapCtrl> MapCtrl::create(QWidget* parent)
{
    auto ctrl = kv::com::make<MapCtrl>();
    auto* w = new MapCtrlWidget(ctrl.get(), parent);
    ctrl->widget_ = w;
    ctrl->drawTimer_ = new QTimer(w);
    // Single shot with interval 0 fires once control returns to the event loop, so any number of
    // requests made before that lead to one runDraw.
    ctrl->drawTimer_->setSingleShot(true);
    ctrl->drawTimer_->setInterval(0);
    ctrl->progressTimer_ = new QTimer(w);
    ctrl->progressTimer_->setInterval(kProgressMs);
    ctrl->stopWatch_ = new QTimer(w);
    ctrl->stopWatch_->setInterval(kStopWatchMs);
    // The timers are children of the widget and the control deletes the widget in its destructor,
    // so the bare pointer outlives them. A counted pointer here would keep the control alive as
    // long as its window.
    MapCtrl* raw = ctrl.get();
    QObject::connect(ctrl->drawTimer_, &QTimer::timeout, w, [raw] { raw->runDraw(); });
    QObject::connect(ctrl->progressTimer_, &QTimer::timeout, w, [raw] { raw->showProgress(); });
    QObject::connect(ctrl->stopWatch_, &QTimer::timeout, w, [raw] { raw->noticeStop(); });
    ctrl->display_->bindWindow(w);
    return ctrl;
}

QWidget* MapCtrl::widget() { return widget_.data(); }

// Runs inside the widget's destructor. The timers are its children and go with it, so their
// pointers are cleared before abandonDrawing would stop them; cancelling the tracker lets a
// waiting track return.
void MapCtrl::widgetGone()
{
    widget_ = nullptr;
    drawTimer_ = nullptr;
    progressTimer_ = nullptr;
    stopWatch_ = nullptr;
    if (tracker_) tracker_->cancel();
    cancel_->cancel();
    abandonDrawing();
}

// The first map with an extent is shown in full; a later map keeps the view the user has. With no
// map the redraw leaves just the background.
void MapCtrl::setCurrentMap(IMap* map)
{
    map_ = map;
    if (map_) {
        // A map that follows another control's display already (the main
        // map's, shown again in a second window) keeps following that one: its
        // extent events are the main map's, not every window's that shows it.
        if (!map_->boundDisplay()) map_->bindDisplay(display_.get());
        // Set before any zoom, so that the extent is applied in the map's own reference.
        if (auto sr = map_->spatialReference()) display_->transformation()->setSpatialReference(sr.get());
        if (!hasExtent_) {
            zoomToFullExtent();
            return;
        }
    }
    requestRedraw();
}

// False means the present tool refused to be put away and stays current. A tool that throws while
// deactivating is replaced all the same, so a broken tool cannot block the change. No tool at all
// is allowed.
bool MapCtrl::setCurrentTool(ITool* tool)
{
    if (tool_ && tool_.get() == tool) return true;
    if (tool_) {
        try {
            if (!tool_->deactivate()) return false;
            tool_->setHook(nullptr);
        } catch (const std::exception& e) {
            qWarning("Map control: the tool failed to deactivate: %s", e.what());
        }
    }
    tool_ = tool;
    if (tool_) tool_->setHook(static_cast<ICommandTarget*>(this));
    updateCursor();
    return true;
}

// The tool's cursor goes before mouseIcon_, which shows again once there is no tool.
void MapCtrl::updateCursor()
{
    if (!widget_) return;
    widget_->setCursor(tool_ ? tool_->cursor() : mouseIcon_);
}

void MapCtrl::setBackColor(uint32_t c)
{
    backColor_ = c & 0xFFFFFF;
    display_->setBackgroundColor(backColor_);
    requestRedraw();
}

bool MapCtrl::enabled() { return widget_ ? widget_->isEnabled() : false; }

void MapCtrl::setEnabled(bool on)
{
    if (widget_) widget_->setEnabled(on);
}

void MapCtrl::setMouseIcon(const QCursor& cursor)
{
    mouseIcon_ = cursor;
    updateCursor();
}

void MapCtrl::setAntialiasing(bool on)
{
    if (on == display_->antialiasing()) return;
    display_->setAntialiasing(on);
    requestRedraw();
}

kv::com::ComPtr<IDisplayTransformation> MapCtrl::displayTransformation() { return display_->transformation(); }

WKSEnvelope MapCtrl::extent() { return display_->transformation()->visibleBounds(); }

void MapCtrl::setExtent(const WKSEnvelope& e)
{
    // The comparisons are negated so that NaN bounds are refused too, since every comparison with
    // NaN is false. Testing the differences catches infinite bounds as well as a width or height
    // that overflows.
    if (e.isEmpty() || !(e.maxx > e.minx) || !(e.maxy > e.miny) || !std::isfinite(e.maxx - e.minx) ||
        !std::isfinite(e.maxy - e.miny))
        throw kv::com::ComError(E_INVALIDARG, IMapCtrl::iid, "The extent is empty.");
    // The frame is brought up to date first, so the bounds are fitted to the window's present size
    // even when its resize event has not arrived.
    if (widget_) display_->transformation()->setDeviceFrame(QRect(QPoint(0, 0), widget_->size()));
    display_->transformation()->setVisibleBounds(e);
    hasExtent_ = true;
    extentChanged();
}

// No map, no extent and an empty extent all give the empty envelope, which callers test with
// isEmpty.
WKSEnvelope MapCtrl::fullExtent()
{
    if (!map_) return {};
    auto e = map_->fullExtent();
    return e && !e->isEmpty() ? e->extent2D() : WKSEnvelope{};
}

void MapCtrl::zoomToFullExtent()
{
    WKSEnvelope e = fullExtent();
    if (e.isEmpty()) {
        // hasExtent_ stays as it is, so when no extent was ever set the next map or resize tries
        // the full extent again.
        requestRedraw();
        return;
    }
    // A single point or a line along an axis still gets a visible extent.
    const double w = e.maxx - e.minx, h = e.maxy - e.miny;
    const double pad = std::max(w, h) > 0 ? 0 : 1;
    if (w <= 0) e.minx -= std::max(h / 2, pad), e.maxx += std::max(h / 2, pad);
    if (h <= 0) e.miny -= std::max(w / 2, pad), e.maxy += std::max(w / 2, pad);
    setExtent(e);
}

double MapCtrl::mapScale()
{
    // The transformation holds the ratio and callers use its denominator: a ratio of 1/25000 reads
    // as 25000. 0 stands for no scale.
    const double r = display_->transformation()->scaleRatio();
    return r > 0 ? 1.0 / r : 0;
}

void MapCtrl::setMapScale(double denominator)
{
    if (!(denominator > 0) || !std::isfinite(denominator))
        throw kv::com::ComError(E_INVALIDARG, IMapCtrl::iid, "A scale must be positive.");
    display_->transformation()->setScaleRatio(1.0 / denominator);
    // From here on the view counts as chosen, so a new map or a resize no longer zooms to the full
    // extent.
    hasExtent_ = true;
    extentChanged();
}

// The shift is in map units. A shift that is not finite is refused by centreAt.
void MapCtrl::panBy(double dx, double dy)
{
    const WKSPoint c = display_->transformation()->centre();
    centreAt(c.x + dx, c.y + dy);
}

void MapCtrl::centreAt(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) throw kv::com::ComError(E_INVALIDARG, IMapCtrl::iid);
    display_->transformation()->setCentre(x, y);
    extentChanged();
}

// Zooms so that the map point under device position (dx, dy) stays under it; a factor above 1
// zooms in. Without a frame or bounds there is nothing to hold on to, and the call does nothing.
void MapCtrl::zoomAt(double factor, double dx, double dy)
{
    if (!(factor > 0) || !std::isfinite(factor)) throw kv::com::ComError(E_INVALIDARG, IMapCtrl::iid);
    auto t = display_->transformation();
    const QRect frame = t->deviceFrame();
    const WKSEnvelope b = t->visibleBounds();
    if (frame.isEmpty() || b.isEmpty()) return;
    const WKSPoint p = t->deviceToMap(dx, dy);
    const double w = (b.maxx - b.minx) / factor, h = (b.maxy - b.miny) / factor;
    // The position as a fraction of the frame, from its top left. With a frame of 200 by 100,
    // bounds 0..400 by 0..200, factor 2 and position (50, 25), p is (100, 150) and both fractions
    // are 0.25; the new size is 200 by 100 and the new bounds are 50..250 by 75..175.
    const double fx = (dx - frame.left()) / frame.width(), fy = (dy - frame.top()) / frame.height();
    WKSEnvelope n;
    n.minx = p.x - fx * w;
    n.maxx = n.minx + w;
    // Device y runs down while map y runs up, so the top edge is found first and the bottom from
    // it.
    n.maxy = p.y + fy * h;
    n.miny = n.maxy - h;
    t->setVisibleBounds(n);
    hasExtent_ = true;
    extentChanged();
}

void MapCtrl::setWheelZoom(double factor, bool reverse)
{
    // An unusable factor is stored as 0, which handleWheel takes as wheel zoom switched off.
    wheelFactor_ = factor > 0 && std::isfinite(factor) ? factor : 0;
    wheelReverse_ = reverse;
}

void MapCtrl::extentChanged()
{
    fire(kDispIdExtentUpdated);
    requestRedraw();
}

void MapCtrl::refresh() { requestRedraw(); }

void MapCtrl::requestRedraw()
{
    // Coalesced: the requests of one event make one drawing.
    display_->invalidate();
    // Without a window there is no timer; the display is just marked invalid and drawNow can still
    // draw.
    if (drawTimer_ && !drawTimer_->isActive()) drawTimer_->start();
}

// Draws and waits for the end on the calling thread. The end queued by the drawing itself arrives
// later, finds that drawing_ has moved on and does nothing more.
void MapCtrl::drawNow()
{
    if (drawTimer_) drawTimer_->stop();
    display_->invalidate();
    runDraw();
    // A copy is needed because drawingEnded clears drawing_.
    if (auto d = drawing_) {
        d->wait();
        drawingEnded(d);
    }
}

// Stops the running drawing without waiting for it, so the interface stays responsive. One still
// winding down is kept in stopped_, where the destructor can wait for it; those that are done are
// dropped.
void MapCtrl::abandonDrawing()
{
    if (!drawing_) return;
    // Taken out of drawing_ before anything else, so its late end is recognised as stale and the
    // cancellation is told once.
    auto d = std::move(drawing_);
    d->cancel();
    if (progressTimer_) progressTimer_->stop();
    if (stopWatch_) stopWatch_->stop();
    std::erase_if(stopped_, [](const auto& s) { return s->done(); });
    if (!d->done()) stopped_.push_back(d);
    fire(kDispIdDrawCancelled);
}

// Starts a new drawing in place of any running one. Each path ends with a finished or cancelled
// event, told here for an empty window and otherwise by drawingEnded or abandonDrawing.
void MapCtrl::runDraw()
{
    // A sink called below may release the last outside reference to the control.
    kv::com::ComPtr<IMapCtrl> keepAlive(static_cast<IMapCtrl*>(this));
    if (drawTimer_) drawTimer_->stop();
    abandonDrawing();
    // Reset after the old drawing is stopped, which would otherwise lose its cancellation, and
    // before the event, so that a cancel from a sink still counts for the new drawing.
    cancel_->reset();
    fire(kDispIdBeforeDraw);  // a sink may still move the view or stop the drawing
    auto t = display_->transformation();
    if (widget_) t->setDeviceFrame(QRect(QPoint(0, 0), widget_->size()));
    if (t->deviceFrame().isEmpty()) {
        fire(kDispIdDrawFinished);
        return;
    }
    // The drawing works on a copy, because the user may pan or zoom while it runs. The copy also
    // tells later which view the picture belongs to.
    drawingView_ = kv::com::query<IDisplayTransformation>(kv::com::query<IObjectCopy>(t.get())->Copy().get());
    std::vector<BackgroundDrawing::Task> tasks;
    try {
        if (map_) tasks = mapDrawTasks(map_.get(), drawingView_.get(), &drawingLabels_);
    } catch (const std::exception& e) {
        // The task list is still empty here, so the drawing runs on without map content and ends
        // in the usual way.
        qWarning("Map control: the drawing could not be prepared: %s", e.what());
    }
    BackgroundDrawing::Setup setup;
    setup.view = drawingView_;
    setup.antialiasing = display_->antialiasing();
    setup.outer = cancel_;
    // The end comes back to this thread through the relay, which outlives
    // every drawing (the control waits for them when it goes).
    QObject* relay = relay_.get();
    // The callback is built before the drawing exists, so it gets a holder that is filled after
    // start. The pointer is weak because the drawing keeps the callback, and a strong one would
    // make the two keep each other alive.
    auto self = std::make_shared<std::weak_ptr<BackgroundDrawing>>();
    setup.finished = [this, relay, self] {
        auto ended = [this, self] {
            if (auto d = self->lock()) drawingEnded(d);
        };
        // The queued call runs on the interface thread once it is back in its event loop. By then
        // the holder is filled, even if the drawing ended before start returned.
        QMetaObject::invokeMethod(relay, HandedOver(std::move(ended)), Qt::QueuedConnection);
    };
    drawing_ = BackgroundDrawing::start(std::move(setup), std::move(tasks));
    *self = drawing_;
    if (drawing_ && progressTimer_) progressTimer_->start();
    if (drawing_ && stopWatch_) stopWatch_->start();
}

// Someone holding the cancel tracker can stop a drawing without calling the control. This regular
// check finds that out and tells the cancellation without waiting for the work to wind down.
void MapCtrl::noticeStop()
{
    if (!drawing_) {
        if (stopWatch_) stopWatch_->stop();
        return;
    }
    if (drawing_->cancelled()) abandonDrawing();
}

void MapCtrl::showProgress()
{
    // A quick drawing ends before this limit and so appears in one step, without half-drawn
    // stages.
    if (!drawing_ || drawing_->elapsedMs() < kFirstProgressMs) return;
    drawing_->compose(screen_->pictureToCompose(), colorOf(backColor_));
    // The picture now holds the new drawing, so the view it is placed by must change with it, or
    // handlePaint would shift and scale it wrongly.
    pictureView_ = drawingView_->mapToDeviceTransform();
    pictureViewKnown_ = true;
    updateWindow();
}

// Reached from the queue and directly from drawNow. Only the current drawing passes the check
// below; a cancelled one leaves the picture as it last was.
void MapCtrl::drawingEnded(const std::shared_ptr<BackgroundDrawing>& d)
{
    std::erase_if(stopped_, [](const auto& s) { return s->done(); });
    if (d != drawing_) return;  // stopped before, told then
    kv::com::ComPtr<IMapCtrl> keepAlive(static_cast<IMapCtrl*>(this));
    drawing_ = nullptr;
    if (progressTimer_) progressTimer_->stop();
    if (stopWatch_) stopWatch_->stop();
    const bool cancelled = d->cancelled();
    if (!cancelled) {
        d->compose(screen_->pictureToCompose(), colorOf(backColor_));
        pictureView_ = drawingView_->mapToDeviceTransform();
        pictureViewKnown_ = true;
        screen_->markDrawn();
        // What is made of the labels (mapnotes) puts them where this drawing showed them.
        if (auto drawn = kv::com::query<IDrawnLabels>(map_.get()); drawn && drawingLabels_)
            drawn->setLastLabels(static_cast<ILabelRecord*>(drawingLabels_.get()));
    }
    // Told after the picture is in place, so a sink that reads it gets the finished drawing.
    fire(cancelled ? kDispIdDrawCancelled : kDispIdDrawFinished);
    updateWindow();
}

void MapCtrl::updateWindow()
{
    if (widget_) widget_->update();
}

QImage MapCtrl::picture() { return display_->picture(); }

// The items lie over the picture, so a repaint is enough and the map is not drawn again.
void MapCtrl::setOverlay(std::vector<MapOverlayItem> items)
{
    overlay_ = std::move(items);
    if (widget_) widget_->update();
}

void MapCtrl::clearOverlay() { setOverlay({}); }

// Paints from the bottom up: background where the picture leaves gaps, the picture, the overlay
// items, the overlay painter and last the tracker's feedback.
void MapCtrl::handlePaint(QPainter& p)
{
    if (!widget_) return;
    const QRect r = widget_->rect();
    const QPoint offset = tracker_ && trackerBegun_ ? tracker_->pictureOffset() : QPoint();
    const QImage& picture = display_->picture();
    // The picture moved and scaled from the view it was drawn in to the one
    // shown now (a zoom or pan whose drawing runs), then by a pan in progress.
    QTransform toWindow;
    // Read from left to right: picture pixel back to map point, then to its present device
    // position. After zooming in twice about the top left corner, picture pixel (10, 20) lands at
    // (20, 40); with an unchanged view nothing moves.
    if (pictureViewKnown_) toWindow = pictureView_.inverted() * display_->transformation()->mapToDeviceTransform();
    toWindow *= QTransform::fromTranslate(offset.x(), offset.y());
    const bool plain = toWindow.type() <= QTransform::TxTranslate;
    const QRect covered = picture.isNull() ? QRect() : toWindow.mapRect(QRectF(picture.rect())).toAlignedRect();
    // Only what the picture leaves uncovered is filled. A picture in place is
    // drawn as it is: the blend of an opaque premultiplied picture is a copy
    // for the raster engine.
    if (!covered.contains(r) || !plain) {
        // A scaled picture may cover its outermost pixels just partly, and its rectangle was
        // rounded outward. Pulling it in by a pixel puts background under that edge, which would
        // otherwise show whatever was there before.
        for (const QRect& gap : QRegion(r).subtracted(QRegion(plain ? covered : covered.adjusted(1, 1, -1, -1))))
            p.fillRect(gap, colorOf(backColor_));
    }
    if (!picture.isNull()) {
        if (plain) {
            p.drawImage(QPointF(toWindow.dx(), toWindow.dy()), picture);
        } else {
            p.save();
            p.setTransform(toWindow);
            p.drawImage(0, 0, picture);
            p.restore();
        }
    }
    if (!overlay_.empty()) {
        auto t = display_->transformation();
        QPolygonF poly;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        for (const MapOverlayItem& item : overlay_) {
            poly.clear();
            // Points go through the present view, not the picture's, so the overlay is in its
            // right place while a new drawing still runs.
            for (const WKSPoint& m : item.points) poly << t->mapToDevice(m.x, m.y) + QPointF(offset);
            p.setPen(QPen(colorOf(item.color), item.width));
            if (item.markers) {
                p.setBrush(colorOf(item.color));
                // A square of 5 pixels centred on the point, whatever the map scale.
                for (const QPointF& d : poly) p.drawRect(QRectF(d.x() - 2.5, d.y() - 2.5, 5, 5));
            } else if (item.closed) {
                // This value means no fill. It is tested on the whole number, since colorOf
                // ignores the top byte and would make it white.
                p.setBrush(item.fillColor == 0xFFFFFFFFu ? QBrush(Qt::NoBrush) : QBrush(colorOf(item.fillColor)));
                p.drawPolygon(poly);
            } else {
                p.drawPolyline(poly);
            }
        }
        p.restore();
    }
    if (overlayPainter_) {
        p.save();
        // The painter works in window coordinates; the shift makes what it draws follow a pan in
        // progress.
        p.translate(offset);
        overlayPainter_(p);
        p.restore();
    }
    if (tracker_ && trackerBegun_) tracker_->drawFeedback(&p);
}

void MapCtrl::setOverlayPainter(std::function<void(QPainter&)> painter)
{
    overlayPainter_ = std::move(painter);
    repaintOverlay();
}

void MapCtrl::repaintOverlay()
{
    if (widget_) widget_->update();
}

void MapCtrl::handleResize()
{
    if (!widget_) return;
    auto t = display_->transformation();
    // Centre and map units per pixel are read before the new frame is set, because they depend on
    // the old one.
    const WKSPoint c = t->centre();
    const double mupp = t->mapUnitsPerPixel();
    t->setDeviceFrame(QRect(QPoint(0, 0), widget_->size()));
    if (hasExtent_ && mupp > 0 && !widget_->size().isEmpty()) {
        // Keep the centre and the scale; the window shows more or less.
        const double hw = widget_->width() * mupp / 2, hh = widget_->height() * mupp / 2;
        // At 2 map units per pixel a window 300 pixels wide gets hw = 300, so it shows 600 units
        // across.
        t->setVisibleBounds({c.x - hw, c.y - hh, c.x + hw, c.y + hh});
        extentChanged();
    } else if (!hasExtent_ && map_) {
        zoomToFullExtent();
    } else {
        requestRedraw();
    }
}

int32_t MapCtrl::shiftOf(Qt::KeyboardModifiers m)
{
    int32_t s = 0;
    if (m & Qt::ShiftModifier) s |= kShiftKey;
    if (m & Qt::ControlModifier) s |= kCtrlKey;
    if (m & Qt::AltModifier) s |= kAltKey;
    return s;
}

void MapCtrl::fire(DISPID id, std::vector<kv::com::Variant> args)
{
    events_->fire([&](_IMapCtrlEvents* sink) {
        try {
            kv::com::invoke(sink, id, DISPATCH_METHOD, args);
        } catch (const std::exception& e) {
            // A failing sink must not stop the control or the other sinks.
            qWarning("Map control: an event sink failed: %s", e.what());
        }
    });
}

// Sinks hear of the event first; then it goes to the running tracker or, when there is none, to
// the tool. A tool gets no mouse events while a tracker runs.
void MapCtrl::handleMouse(int kind, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int32_t shift = shiftOf(e->modifiers());
    // Qt names no single button for a move, so the buttons held are reported there; press and
    // release report the one that changed.
    const int32_t button = kind == kMove ? buttonMask(e->buttons()) : buttonMask(e->button());
    const WKSPoint m = display_->transformation()->deviceToMap(pos.x(), pos.y());
    if (kind == kPress || kind == kDouble) {
        // Recorded before the event is fired, because a sink or tool may call track from its
        // press, and track starts the gesture from these values.
        buttonsDown_ |= button;
        lastPress_ = pos;
        lastShift_ = shift;
    } else if (kind == kRelease) {
        buttonsDown_ &= ~button;
    }
    kv::com::ComPtr<IMapCtrl> keepAlive(static_cast<IMapCtrl*>(this));
    static const DISPID ids[] = {kDispIdMouseDown, kDispIdMouseUp, kDispIdMouseMove, kDispIdDblClick};
    if (kind == kDouble)
        fire(kDispIdDblClick);
    else
        fire(ids[kind], {button, shift, pos.x(), pos.y(), m.x, m.y});
    try {
        if (tracker_) {
            if (!trackerBegun_) {
                // A tracking asked for with no button held starts at the next press; moves and
                // releases before that are ignored.
                if (kind == kPress) {
                    tracker_->begin(display_.get(), button, shift, pos.x(), pos.y());
                    trackerBegun_ = true;
                }
            } else if (kind == kPress) {
                tracker_->mouseDown(button, shift, pos.x(), pos.y());
            } else if (kind == kRelease) {
                tracker_->mouseUp(button, shift, pos.x(), pos.y());
            } else if (kind == kMove) {
                tracker_->mouseMove(button, shift, pos.x(), pos.y());
            } else {
                tracker_->doubleClick();
            }
            if (widget_) widget_->update();
            return;
        }
        if (!tool_) return;
        switch (kind) {
        case kPress: tool_->mouseDown(button, shift, pos.x(), pos.y()); break;
        case kRelease: tool_->mouseUp(button, shift, pos.x(), pos.y()); break;
        case kMove: tool_->mouseMove(button, shift, pos.x(), pos.y()); break;
        case kDouble: tool_->doubleClick(); break;
        }
    } catch (const std::exception& ex) {
        qWarning("Map control: the tool failed: %s", ex.what());
    }
}

void MapCtrl::handleWheel(QWheelEvent* e)
{
    if (wheelFactor_ <= 0) return;
    // Qt counts 120 for one notch, and finer wheels send fractions of it. With a factor of 1.5 two
    // notches zoom by 2.25, or by about 0.44 when reversed.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const double factor = std::pow(wheelFactor_, wheelReverse_ ? -steps : steps);
    const QPointF pos = e->position();
    zoomAt(factor, pos.x(), pos.y());
    e->accept();
}

void MapCtrl::handleKey(bool down, QKeyEvent* e)
{
    const int32_t vk = virtualKeyOf(e);
    const int32_t shift = shiftOf(e->modifiers());
    kv::com::ComPtr<IMapCtrl> keepAlive(static_cast<IMapCtrl*>(this));
    // Escape (0x1B) ends a tracking and is kept from sinks and the tool. Other keys reach both,
    // even while a tracker runs.
    if (down && tracker_ && vk == 0x1B) {
        tracker_->cancel();
        if (widget_) widget_->update();
        return;
    }
    fire(down ? kDispIdKeyDown : kDispIdKeyUp, {static_cast<int>(vk), shift});
    try {
        if (tool_) down ? tool_->keyDown(vk, shift) : tool_->keyUp(vk, shift);
    } catch (const std::exception& ex) {
        qWarning("Map control: the tool failed: %s", ex.what());
    }
}

// Returns when the gesture ends or the window goes. With no window, or if the window goes before
// the first press, the result is none.
kv::com::ComPtr<IGeometry> MapCtrl::track(IMouseHandler* tracker)
{
    if (!tracker) throw kv::com::ComError(E_POINTER, ITrackTarget::iid, "No tracker.");
    if (tracker_) throw kv::com::ComError(E_UNEXPECTED, ITrackTarget::iid, "A tracking is already running.");
    if (!widget_) return {};
    kv::com::ComPtr<IMapCtrl> keepAlive(static_cast<IMapCtrl*>(this));
    tracker_ = tracker;
    trackerBegun_ = false;
    // Called from a press: the tracking starts there.
    if (buttonsDown_) {
        tracker->begin(display_.get(), buttonsDown_, lastShift_, lastPress_.x(), lastPress_.y());
        trackerBegun_ = true;
    }
    // track() hands back the shape the user draws (its callers, scripts among
    // them, wait for it as for a modal window's answer): the events are served
    // here until the gesture ends. Nothing long runs meanwhile; a second
    // tracking is refused above, and a control whose window goes ends the wait.
    const kv::framework::InterfaceThreadWait waiting(QStringLiteral("with a shape the user draws on the map"));
    QEventLoop loop;
    // Before the first press the tracker has not begun, so its tracking() is not asked yet.
    while (widget_ && (!trackerBegun_ || tracker->tracking()) && tracker_) {
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    // Taken before tracker_ is cleared, as that may release the tracker.
    kv::com::ComPtr<IGeometry> result = trackerBegun_ ? tracker->result() : nullptr;
    tracker_ = nullptr;
    trackerBegun_ = false;
    if (widget_) widget_->update();
    return result;
}

// Counts from the next drawing on; a running one was set up with the earlier tracker. None is
// refused, because the control uses cancel_ without checking.
void MapCtrl::setCancelTracker(ICancelTracker* tracker)
{
    if (!tracker) throw kv::com::ComError(E_POINTER, ITrackTarget::iid);
    cancel_ = tracker;
}

// Waits like track for the user's gesture. Line and polygon share one tracker and differ in its
// flag.
kv::com::ComPtr<IGeometry> MapCtrl::trackShape(int32_t shape)
{
    kv::com::ComPtr<IMouseHandler> t;
    switch (shape) {
    case kTrackRectangle: t = kv::com::make<EnvelopeTracker>(); break;
    case kTrackLine: t = kv::com::make<PathTracker>(false); break;
    case kTrackPolygon: t = kv::com::make<PathTracker>(true); break;
    case kTrackCircle: t = kv::com::make<CircleTracker>(); break;
    case kTrackPan: t = kv::com::make<PanTracker>(); break;
    default: throw kv::com::ComError(E_INVALIDARG, IMapCtrl::iid, "Unknown shape to track.");
    }
    return track(t.get());
}

// Not offered: clients ask FindConnectionPoint for the one event interface. The result is still
// set to null for callers that read it regardless.
HRESULT MapCtrl::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT MapCtrl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // Any other interface is refused with the result already null.
    if (riid != _IMapCtrlEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

}  // namespace kv::engine
