/*
 * Shows a map inside a box on a page, with a border. Output is drawn at once by drawMapNow. When a
 * handler has been set through setPictureReady, draw shows a kept picture instead and has missing
 * ones made by a BackgroundDrawing, whose end is queued through relay_ to pictureDrawn, which
 * stores the image and calls the handler so the page can be drawn again. PictureKey ties a picture
 * to the frame size, extent, resolution, generation and part it shows; raising generation_ makes
 * both the kept and the running picture out of date.
 */
#include "engine/elements/MapFrameElement.h"

#include <QCoreApplication>
#include <QObject>
#include <cmath>

#include "engine/carto/LineSymbols.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/PartTransformation.h"
#include "engine/elements/OutputDrawing.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

// Two empty envelopes count as equal whatever their numbers, so a frame with nothing to show does
// not ask for a new picture at each drawing.
bool sameEnvelope(const WKSEnvelope& a, const WKSEnvelope& b)
{
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty();
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

bool usableBox(const WKSEnvelope& e)
{
    return !e.isEmpty() && std::isfinite(e.minx) && std::isfinite(e.miny) && std::isfinite(e.maxx) &&
           std::isfinite(e.maxy) && e.maxx > e.minx && e.maxy > e.miny;
}

// The two corners may come in either order: 10, 20 and 0, 5 give a box from 0, 5 to 10, 20. A box
// without area is refused.
WKSEnvelope envelopeFromText(const char* text, const char* what)
{
    const std::vector<double> v = elements::pointsFromText(text);
    if (v.size() != 4) cartoxml::fail(std::string("A map frame's ") + what + " needs two corners.");
    WKSEnvelope e{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    if (!usableBox(e)) cartoxml::fail(std::string("A map frame's ") + what + " is empty.");
    return e;
}

std::string envelopeText(const WKSEnvelope& e)
{
    const double xy[4] = {e.minx, e.miny, e.maxx, e.maxy};
    return elements::pointsToText(xy, 2);
}

}  // namespace

// The part is left out on purpose: callers test it with contains, since a larger picture serves a
// smaller need.
bool MapFrameElement::PictureKey::sameFrame(const PictureKey& o) const
{
    return size == o.size && sameEnvelope(extent, o.extent) && dpi == o.dpi && generation == o.generation;
}

MapFrameElement::MapFrameElement()
{
    auto line = kv::com::make<SimpleLineSymbol>();
    symbol_ = kv::com::ComPtr<ISymbol>(static_cast<ILineSymbol*>(line.get()));
}

MapFrameElement::~MapFrameElement()
{
    // Every drawing that may still call back returns before the relay goes.
    if (running_) {
        running_->cancel();
        stopped_.push_back(running_);
    }
    // Waiting ends the use of this object by other threads. Calls already queued go with relay_,
    // as Qt drops the events posted to an object that is destroyed.
    for (const auto& d : stopped_) d->wait();
}

kv::com::ComPtr<IGeometry> MapFrameElement::geometry()
{
    return makeEnvelope(box_.minx, box_.miny, box_.maxx, box_.maxy);
}

void MapFrameElement::setGeometry(IGeometry* g)
{
    if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "A map frame needs a geometry.");
    const WKSEnvelope e = g->extent2D();
    // Points are handled before the area test below, which they would fail.
    if (kv::com::query<IPoint>(g)) {
        // A point moves the frame's centre there.
        const double dx = e.minx - (box_.minx + box_.maxx) / 2, dy = e.miny - (box_.miny + box_.maxy) / 2;
        // With a box from 0 to 100 across and a point at x = 70, the frame moves by 70 - 50 = 20
        // and keeps its size.
        applyTransform(QTransform::fromTranslate(dx, dy));
        return;
    }
    if (!usableBox(e)) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "A map frame needs an area.");
    box_ = e;
    dirty_ = true;
}

// A 100 by 100 box turned by 45 degrees becomes about 141 by 141, and turning it back makes it
// larger again, not smaller.
void MapFrameElement::applyTransform(const QTransform& t)
{
    // A frame stays an upright box: the transformed corners' bounds.
    const QRectF r = t.mapRect(QRectF(QPointF(box_.minx, box_.miny), QPointF(box_.maxx, box_.maxy)));
    // QRectF calls its smaller y top, which is miny on the page.
    box_ = {r.left(), r.top(), r.right(), r.bottom()};
    dirty_ = true;
}

void MapFrameElement::setMap(IUnknown* map)
{
    map_ = kv::com::query<IMap>(map);
    // Pictures of the former map stop matching by this step, including one that is still being
    // drawn.
    ++generation_;
    dirty_ = true;
}

void MapFrameElement::setMapExtent(const WKSEnvelope& extent)
{
    // An extent that cannot be used is stored as empty, which makes the frame follow the map's
    // full extent.
    extent_ = usableBox(extent) ? extent : WKSEnvelope{};
    dirty_ = true;
}

void MapFrameElement::setDraftMode(bool draft)
{
    draft_ = draft;
    dirty_ = true;
}

void MapFrameElement::setMapId(int32_t id)
{
    mapId_ = id;
    dirty_ = true;
}

void MapFrameElement::setLockLevel(int32_t level)
{
    lockLevel_ = level;
    dirty_ = true;
}

void MapFrameElement::setLocked(bool locked)
{
    locked_ = locked;
    dirty_ = true;
}

// The result is empty when there is neither a set extent nor a map with contents; callers have to
// allow for that.
WKSEnvelope MapFrameElement::shownExtent()
{
    if (!extent_.isEmpty() || !map_) return extent_;
    auto full = map_->fullExtent();
    if (!full || full->isEmpty()) return {};
    return full->extent2D();
}

kv::com::ComPtr<IDisplayTransformation> MapFrameElement::mapTransformation(const QRect& device, double dpi)
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(device);
    if (dpi > 0) t->setResolution(dpi);
    if (map_) t->setSpatialReference(map_->spatialReference().get());
    const WKSEnvelope e = shownExtent();
    // Without a usable extent or device no visible bounds are set here, so what the transformation
    // then shows is its own default.
    if (usableBox(e) && !device.isEmpty()) t->setVisibleBounds(e);
    return kv::com::ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(t.get()));
}

bool MapFrameElement::deviceBox(IDisplayTransformation* t, QRect& device, double& dpi) const
{
    const QPointF a = t->mapToDevice(box_.minx, box_.maxy), b = t->mapToDevice(box_.maxx, box_.miny);
    // The size comes from the box's size alone, so a frame that only moves
    // keeps the size of its picture.
    const QRectF f = QRectF(a, b).normalized();
    // Width and height are rounded on their own, not from rounded edges: a box 100.4 wide is 100
    // pixels at 10.0 and at 10.3, where rounded edges would give 101 for the second.
    device = QRect(QPoint(int(std::lround(f.left())), int(std::lround(f.top()))),
                   QSize(int(std::lround(f.width())), int(std::lround(f.height()))));
    if (device.width() < 1 || device.height() < 1) return false;
    // The page's own resolution as drawn: device pixels per inch of page
    // (page units are millimetres).
    dpi = device.width() / (box_.maxx - box_.minx) * 25.4;
    return true;
}

void MapFrameElement::draw(IDisplay* display, ICancelTracker* tracker)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    QRect device;
    double dpi = 0;
    if (!deviceBox(display->transformation().get(), device, dpi)) return;
    painter->save();
    painter->setClipRect(device, Qt::IntersectClip);
    // Draft mode spares the screen: a print, export or copy of the page
    // (drawn without screen pictures) always shows the map.
    if (!map_ || (draft_ && pictureReady_))
        drawDraft(painter, device);
    else if (!pictureReady_ || !drawMapPicture(painter, device, dpi))
        drawMapNow(display, device, dpi, tracker);
    painter->restore();
    // The border follows the restore so that the frame's clip does not cut off the outer half of
    // its line.
    drawBorder(display);
}

bool MapFrameElement::startParts(IDisplay* display, ICancelTracker* tracker)
{
    // Dropping the old labels first means that a start which is stopped leaves none behind.
    endParts();
    QRect device;
    double dpi = 0;
    // With nothing to place this is still a success, unless the tracker was cancelled; the parts
    // then place labels for themselves.
    if (!display || !map_ || !deviceBox(display->transformation().get(), device, dpi))
        return !(tracker && tracker->cancelled());
    auto labels = kv::com::make<PlacedLabels>();
    if (!PlaceMapLabels(*labels, map_.get(), mapTransformation(device, dpi).get(), device, tracker)) return false;
    // The labels are kept only once placement has finished, together with the place and resolution
    // that drawMapNow compares.
    partLabels_ = labels;
    partDevice_ = device;
    partDpi_ = dpi;
    return true;
}

void MapFrameElement::endParts()
{
    partLabels_ = nullptr;
    partDevice_ = {};
    partDpi_ = 0;
}

void MapFrameElement::drawMapNow(IDisplay* display, const QRect& device, double dpi, ICancelTracker* tracker)
{
    QPainter* painter = display->painter();
    // Only the part of the frame on the painter's device (a strip of a page)
    // is drawn, with the whole frame's scale and placement.
    QRect part = device;
    const QTransform toDevice = painter->combinedTransform();
    // Up to TxScale the painter only shifts and scales, so the device's rectangle maps back to an
    // upright one. On a turned page the whole frame is drawn.
    if (QPaintDevice* target = painter->device(); target && toDevice.type() <= QTransform::TxScale) {
        const QRectF seen = toDevice.inverted().mapRect(QRectF(0, 0, target->width(), target->height()));
        part &= seen.toAlignedRect();
    }
    if (part.isEmpty()) return;
    painter->fillRect(part, Qt::white);
    if (!map_.query<IMapDraw>()) return;
    auto own = kv::com::make<Display>();
    auto whole = mapTransformation(device, dpi);
    // The transformation is made for the whole device box even when a part is drawn, which is what
    // makes neighbouring strips meet at the same scale.
    own->setTransformation(part == device ? whole.get() : PartTransformation(whole.get(), part, part.topLeft()).get());
    // A different place or resolution would put the stored labels in the wrong spot, so such a
    // drawing places its own.
    if (partLabels_ && partDevice_ == device && partDpi_ == dpi) {
        // Labels placed once for the whole frame, where the whole frame has them.
        partLabels_->startReplay({});
        own->setLabelPlacer(static_cast<ILabelPlacer*>(partLabels_.get()));
    } else {
        // One placer for every layer: no label of one layer over another's.
        auto placer = kv::com::make<OccupancyLabelPlacer>();
        own->setLabelPlacer(static_cast<ILabelPlacer*>(placer.get()));
    }
    own->startDrawing(painter, part);
    // finishDrawing has to follow startDrawing on both ways out, so an exception is passed on only
    // after it.
    try {
        // With the graphics drawn on the map, as the frame's picture has them.
        DrawMapForOutput(map_.get(), own.get(), tracker);
    } catch (...) {
        own->finishDrawing();
        throw;
    }
    own->finishDrawing();
}

// False is returned only when even the visible part exceeds kMaxPicturePixels. True does not mean
// that the right picture was shown, just that one was painted or is on its way.
bool MapFrameElement::drawMapPicture(QPainter* painter, const QRect& device, double dpi)
{
    // Only the part of the frame on the painter's device is kept as a
    // picture, so a page zoomed far in holds no picture of the whole frame.
    QRect seen = device;
    if (QPaintDevice* target = painter->device()) seen &= QRect(0, 0, target->width(), target->height());
    if (seen.isEmpty()) return true;
    // Measured from the frame's corner, so scrolling the page does not by itself make a picture
    // out of date.
    const QRect need = seen.translated(-device.topLeft());
    // A margin around what is seen keeps the picture through small scrolls.
    auto pixels = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    // For 800 by 600 visible pixels this adds 200 at each side and 150 above and below, 1200 by
    // 900 in all, cut to the frame. If that is too many pixels, the margin is given up first.
    QRect part = need.adjusted(-need.width() / 4, -need.height() / 4, need.width() / 4, need.height() / 4) &
                 QRect(QPoint(0, 0), device.size());
    if (pixels(part) > kMaxPicturePixels) part = need;
    if (pixels(part) > kMaxPicturePixels) return false;
    const PictureKey key{device.size(), shownExtent(), dpi, generation_, part};
    // Until the picture of this frame is drawn, the last one stands in,
    // scaled to the frame.
    painter->fillRect(seen, Qt::white);
    if (!picture_.isNull() && !pictureKey_.size.isEmpty()) {
        // A picture made for a frame 400 wide is doubled when the frame is now 800, and its part
        // that began at 50 is drawn from 100.
        const double sx = double(device.width()) / pictureKey_.size.width();
        const double sy = double(device.height()) / pictureKey_.size.height();
        const QRect& p = pictureKey_.part;
        painter->drawImage(QRectF(device.left() + p.left() * sx, device.top() + p.top() * sy, p.width() * sx,
                                  p.height() * sy),
                           picture_);
    }
    if (key.sameFrame(pictureKey_) && pictureKey_.part.contains(need) && !picture_.isNull()) return true;
    // A drawing under way that will cover the need is left to finish; starting again at each
    // repaint would keep cancelling it.
    if (running_ && key.sameFrame(runningKey_) && runningKey_.part.contains(need)) return true;
    startPicture(key);
    return true;
}

void MapFrameElement::startPicture(const PictureKey& key)
{
    if (running_) {
        running_->cancel();
        // Cancelling does not wait, so the drawing is kept for the destructor to wait on. The move
        // also empties running_, which makes pictureDrawn ignore its late report.
        stopped_.push_back(std::move(running_));
    }
    std::erase_if(stopped_, [](const auto& d) { return d->done(); });
    if (!map_ || key.size.isEmpty() || key.part.isEmpty() || !relay_) return;
    // The part's own extent, as the whole frame at this size shows it.
    auto whole = mapTransformation(QRect(QPoint(0, 0), key.size), key.dpi);
    // Device y grows downwards, so this is the part's lower left corner. The height is added
    // because QRect's bottom() lies one pixel short of the edge.
    const WKSPoint a = whole->deviceToMap(key.part.left(), key.part.top() + key.part.height());
    const WKSPoint b = whole->deviceToMap(key.part.left() + key.part.width(), key.part.top());
    runningView_ = mapTransformation(QRect(QPoint(0, 0), key.part.size()), key.dpi);
    runningView_->setVisibleBounds({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    std::vector<BackgroundDrawing::Task> tasks = mapDrawTasks(map_.get(), runningView_.get());
    BackgroundDrawing::Setup setup;
    setup.view = runningView_;
    QObject* relay = relay_.get();
    // The callback is built before the drawing exists, so it gets a holder that is filled after
    // the start. The queued call runs later on the relay's thread, when the holder is set, and the
    // weak pointer keeps the drawing from owning itself.
    auto self = std::make_shared<std::weak_ptr<BackgroundDrawing>>();
    // The end comes back to the interface thread through the relay.
    setup.finished = [this, relay, self] {
        QMetaObject::invokeMethod(
            relay,
            [this, self] {
                if (auto d = self->lock()) pictureDrawn(d);
            },
            Qt::QueuedConnection);
    };
    runningKey_ = key;
    running_ = BackgroundDrawing::start(std::move(setup), std::move(tasks));
    *self = running_;
}

void MapFrameElement::pictureDrawn(const std::shared_ptr<BackgroundDrawing>& drawing)
{
    // A drawing that was replaced may still report its end; only the current one may store a
    // picture.
    if (drawing != running_) return;
    running_ = nullptr;
    if (drawing->cancelled()) return;
    QImage image(runningKey_.part.size(), QImage::Format_ARGB32_Premultiplied);
    drawing->compose(image, Qt::white);
    picture_ = std::move(image);
    pictureKey_ = runningKey_;
    // The handler comes last because it may draw the frame at once, and must then find image and
    // key already matching.
    if (pictureReady_) pictureReady_();
}

// Having a handler is what marks the frame as shown on screen; an empty one sends draw back to
// drawing the map directly. The relay belongs to the thread of the first call.
void MapFrameElement::setPictureReady(std::function<void()> handler)
{
    if (!relay_) relay_ = std::make_unique<QObject>();
    pictureReady_ = std::move(handler);
}

// Nothing is redrawn here: the next drawing finds no match, starts a new picture and shows the old
// one meanwhile.
void MapFrameElement::invalidatePicture() { ++generation_; }

void MapFrameElement::waitForPicture()
{
    if (!running_) return;
    running_->wait();
    // The finished drawing has only queued its report, so the queue is delivered here and the
    // picture is stored before this returns.
    QCoreApplication::sendPostedEvents(relay_.get());
}

void MapFrameElement::drawDraft(QPainter* painter, const QRect& device)
{
    painter->fillRect(device, QColor(0xF0, 0xF0, 0xF0));
    std::string name;
    if (auto props = map_.query<IMapProperties>()) name = props->name();
    painter->setPen(Qt::darkGray);
    painter->drawText(device, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(name));
}

void MapFrameElement::drawBorder(IDisplay* display)
{
    if (!symbol_) return;
    auto t = display->transformation();
    // The first corner is repeated as the fifth point to close the ring.
    const QPointF ring[5] = {t->mapToDevice(box_.minx, box_.miny), t->mapToDevice(box_.minx, box_.maxy),
                             t->mapToDevice(box_.maxx, box_.maxy), t->mapToDevice(box_.maxx, box_.miny),
                             t->mapToDevice(box_.minx, box_.miny)};
    const int32_t count = 5;
    symbol_->setupDraw(display);
    symbol_->draw(ring, &count, 1);
    symbol_->resetDraw();
}

bool MapFrameElement::acceptsSymbol(ISymbol* s)
{
    void* pv = nullptr;
    if (FAILED(s->QueryInterface(ILineSymbol::iid, &pv)) || !pv) return false;
    // The successful query added a reference, which is given back as only the answer matters.
    static_cast<IUnknown*>(pv)->Release();
    return true;
}

bool MapFrameElement::hitShape(double x, double y, double tolerance) { return elements::contains(box_, x, y, tolerance); }

void MapFrameElement::saveProps(pugi::xml_node e)
{
    e.append_attribute("mapId") = mapId_;
    e.append_attribute("draft") = draft_;
    e.append_attribute("lockLevel") = lockLevel_;
    e.append_attribute("locked") = locked_;
    e.append_child("Box").text().set(envelopeText(box_).c_str());
    // Left out when no extent is set, so a loaded frame goes on following the map's full extent.
    if (!extent_.isEmpty()) e.append_child("Extent").text().set(envelopeText(extent_).c_str());
}

void MapFrameElement::loadProps(pugi::xml_node e)
{
    // Both boxes are read before any member changes, so a bad one leaves the frame as it was.
    const WKSEnvelope box = envelopeFromText(e.child("Box").text().get(), "box");
    const WKSEnvelope extent =
        e.child("Extent") ? envelopeFromText(e.child("Extent").text().get(), "map extent") : WKSEnvelope{};
    mapId_ = cartoxml::readInt(e, "mapId", 0);
    draft_ = cartoxml::readBool(e, "draft", false);
    lockLevel_ = cartoxml::readInt(e, "lockLevel", 0);
    locked_ = cartoxml::readBool(e, "locked", false);
    box_ = box;
    extent_ = extent;
}

}  // namespace kv::engine
