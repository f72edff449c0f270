#include "engine/mapexport/PictureSources.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "engine/carto/HasTransparentLayer.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/PlacedLabels.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/elements/OutputDrawing.h"
#include "platform/com/Activation.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

ComPtr<IDisplayTransformation> newTransformation(int dpi, const QSize& pixels)
{
    auto t = kv::com::createInstance<IDisplayTransformation>(CLSID_DisplayTransformation);
    t->setResolution(dpi);
    t->setDeviceFrame(QRect(QPoint(0, 0), pixels));
    return t;
}

// The transformation of the part area (device pixels of whole) of a
// picture: the same scale and turn, its frame the area's size, its centre
// the area's centre, so that it shows only the area's part of the map and
// puts every point where whole does, moved by the area's corner.
ComPtr<IDisplayTransformation> partTransformation(IDisplayTransformation* whole, const QRect& area)
{
    auto t = newTransformation(int(whole->resolution()), area.size());
    t->setExtraInt(whole->extraInt());
    t->setExtraReal(whole->extraReal());
    t->setSpatialReference(whole->spatialReference().get());
    t->setRotation(whole->rotation());
    if (auto from = kv::com::query<IReferenceScale>(whole))
        if (auto to = t.query<IReferenceScale>()) to->setReferenceScale(from->referenceScale());
    t->setScaleRatio(whole->scaleRatio());
    const WKSPoint c = whole->deviceToMap(area.left() + area.width() / 2.0, area.top() + area.height() / 2.0);
    t->setCentre(c.x, c.y);
    return t;
}

// Runs draw with the display drawing on painter over frame; the display's
// painter state is restored whatever happens.
template <class Draw>
void drawOn(Display& display, QPainter& painter, const QRect& frame, Draw draw)
{
    display.startDrawing(&painter, frame);
    try {
        draw();
    } catch (...) {
        display.finishDrawing();
        throw;
    }
    display.finishDrawing();
}

// A picture of that size can be made; otherwise the export refuses it.
bool pictureFits(const QSize& pixels)
{
    return pixels.width() >= 1 && pixels.height() >= 1 && pixels.width() <= kMaxPictureSide &&
           pixels.height() <= kMaxPictureSide;
}

}  // namespace

PictureSource MapPictureSource(IMap* map, IDisplayTransformation* view, const QPainterPath& mask, int dpi)
{
    PictureSource source;
    if (!map || !view || dpi < 1) return source;
    const QRect frame = view->deviceFrame();
    source.pixels = ViewPixelSize(frame, dpi);
    if (!pictureFits(source.pixels)) return source;
    auto t = newTransformation(dpi, source.pixels);
    t->setExtraInt(view->extraInt());
    t->setExtraReal(view->extraReal());
    t->setSpatialReference(view->spatialReference().get());
    t->setRotation(view->rotation());
    if (auto from = kv::com::query<IReferenceScale>(view))
        if (auto to = t.query<IReferenceScale>()) to->setReferenceScale(from->referenceScale());
    t->setVisibleBounds(view->visibleBounds());

    // The picture's own georeference, rotation included.
    const WKSPoint o = t->deviceToMap(0, 0), x = t->deviceToMap(1, 0), y = t->deviceToMap(0, 1);
    source.georeferenced = true;
    source.geoTransform = {o.x, x.x - o.x, y.x - o.x, o.y, x.y - o.y, y.y - o.y};
    source.spatialReference = view->spatialReference();

    QPainterPath clip;
    if (!mask.isEmpty() && frame.width() != 0 && frame.height() != 0) {
        QTransform scale;
        scale.translate(-frame.left(), -frame.top());
        scale.scale(double(source.pixels.width()) / std::abs(frame.width()),
                    double(source.pixels.height()) / std::abs(frame.height()));
        clip = QTransform(scale).map(mask);
    }
    source.metafileVectors = !HasTransparentLayer(kv::com::query<ILayerGroup>(map).get(), true);
    ComPtr<IMap> held(map);
    const QSize pixels = source.pixels;
    // The map's background, its layers and its graphics.
    auto drawMap = [held](IDisplay* display, ICancelTracker* tracker) { DrawMapForOutput(held.get(), display, tracker); };
    source.draw = [held, t, clip, pixels, drawMap](QPainter& painter, double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        auto placer = kv::com::make<OccupancyLabelPlacer>();
        display->setLabelPlacer(static_cast<ILabelPlacer*>(placer.get()));
        if (!clip.isEmpty()) painter.setClipPath(clip, Qt::IntersectClip);
        drawOn(*display, painter, QRect(QPoint(0, 0), pixels), [&] { drawMap(display.get(), tracker); });
    };

    // In strips: the labels are placed once over the whole picture (no
    // painting: a pixel stands in for it), then every strip draws only its
    // part of the map and the labels placed there.
    auto labels = kv::com::make<PlacedLabels>();
    source.prepare = [held, t, pixels, labels](double, ICancelTracker* tracker) {
        labels->startPlacing();
        auto group = held.query<ILayerGroup>();
        if (!group) return true;
        QImage none(1, 1, QImage::Format_RGB32);
        QPainter painter(&none);
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        display->setLabelPlacer(static_cast<ILabelPlacer*>(labels.get()));
        drawOn(*display, painter, QRect(QPoint(0, 0), pixels), [&] {
            // Bottom to top, as the map draws them.
            for (int32_t i = group->count() - 1; i >= 0; --i) {
                if (tracker && !tracker->continueDrawing()) return;
                if (auto layer = group->layer(i)) layer->draw(kDrawPhaseAnnotation, display.get(), tracker);
            }
        });
        return !(tracker && tracker->cancelled());
    };
    source.drawArea = [t, clip, labels, drawMap](QPainter& painter, const QRect& area, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(partTransformation(t.get(), area).get());
        labels->startReplay(QPointF(-area.left(), -area.top()));
        display->setLabelPlacer(static_cast<ILabelPlacer*>(labels.get()));
        if (!clip.isEmpty()) painter.setClipPath(clip.translated(-area.left(), -area.top()), Qt::IntersectClip);
        drawOn(*display, painter, QRect(QPoint(0, 0), area.size()), [&] { drawMap(display.get(), tracker); });
    };
    return source;
}

PictureSource PagePictureSource(IGraphicsLayer* page, double widthMm, double heightMm, int dpi)
{
    PictureSource source;
    if (!page || dpi < 1) return source;
    source.pixels = PagePixelSize(widthMm, heightMm, dpi);
    if (!pictureFits(source.pixels)) return source;
    auto t = newTransformation(dpi, source.pixels);
    t->setVisibleBounds({0, 0, widthMm, heightMm});
    // A page millimetre is a millimetre of the picture.
    t->setScaleRatio(0.001);
    ComPtr<IGraphicsLayer> held(page);
    const QSize pixels = source.pixels;
    source.draw = [held, t, pixels](QPainter& painter, double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        // The page's selection handles stay on screen.
        drawOn(*display, painter, QRect(QPoint(0, 0), pixels), [&] { DrawLayerElements(held.get(), display.get(), tracker); });
    };
    // In strips: every strip draws only the elements that meet its part of
    // the page; one beside the sheet or in another strip is not drawn at all.
    // The page's own transformation and a moved painter keep every element
    // where the whole picture has it.
    source.drawArea = [held, t, pixels](QPainter& painter, const QRect& area, ICancelTracker* tracker) {
        const QRect seen = area & QRect(QPoint(0, 0), pixels);
        if (seen.isEmpty()) return;
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        // Symbols reach beyond an element's bounds (outlines, shadows, halos):
        // an element is passed over only when it is this far from the part.
        const double reach = 25.4 / 2;
        const WKSPoint a = t->deviceToMap(seen.left(), seen.top());
        const WKSPoint b = t->deviceToMap(seen.left() + seen.width(), seen.top() + seen.height());
        const WKSEnvelope within{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                                 std::max(a.y, b.y) + reach};
        painter.translate(-area.left(), -area.top());
        drawOn(*display, painter, QRect(QPoint(0, 0), pixels),
               [&] { DrawLayerElementsWithin(held.get(), display.get(), tracker, within); });
    };
    return source;
}

}  // namespace kv::engine
