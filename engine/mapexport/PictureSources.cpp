#include "engine/mapexport/PictureSources.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "engine/carto/HasTransparentLayer.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/PlacedLabels.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/display/PartTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IMapFrameParts.h"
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

// Calls f(element, frame) with every map frame of the page, those in
// groups too.
template <class F>
void forEachMapFrame(IMapElement* element, const F& f)
{
    if (auto frame = kv::com::query<IMapFrameParts>(element)) f(element, frame.get());
    if (auto group = kv::com::query<IMapGroupElement>(element))
        for (int32_t i = 0; i < group->memberCount(); ++i) forEachMapFrame(group->member(i).get(), f);
}

template <class F>
void forEachMapFrame(IGraphicsLayer* page, const F& f)
{
    for (int32_t i = 0; i < page->count(); ++i) forEachMapFrame(page->element(i).get(), f);
}

bool meets(const WKSEnvelope& a, const WKSEnvelope& b)
{
    return a.isEmpty() || b.isEmpty() || !(a.maxx < b.minx || a.minx > b.maxx || a.maxy < b.miny || a.miny > b.maxy);
}

// Symbols reach beyond an element's bounds (outlines, shadows, halos): an
// element is passed over only when it is this far (page millimetres) from
// what is drawn.
constexpr double kElementReach = 25.4 / 2;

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
    CopyViewSettings(view, t.get());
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
        return PlaceMapLabels(*labels, held.get(), t.get(), QRect(QPoint(0, 0), pixels), tracker);
    };
    source.drawArea = [t, clip, labels, drawMap](QPainter& painter, const QRect& area, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(PartTransformation(t.get(), area, QPoint(0, 0)).get());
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
    // An element beside the sheet (a page may keep one it does not print) is
    // not drawn.
    const WKSEnvelope sheet{-kElementReach, -kElementReach, widthMm + kElementReach, heightMm + kElementReach};
    source.draw = [held, t, pixels, sheet](QPainter& painter, double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        // The page's selection handles stay on screen.
        drawOn(*display, painter, QRect(QPoint(0, 0), pixels),
               [&] { DrawLayerElementsWithin(held.get(), display.get(), tracker, sheet); });
    };
    // In strips: a map frame's labels are placed once over the whole frame
    // before the strips, so that none is cut, doubled or moved at a strip's
    // edge; every strip then draws only its part of each frame's map.
    source.prepare = [held, t, sheet](double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        bool goesOn = true;
        forEachMapFrame(held.get(), [&](IMapElement* element, IMapFrameParts* frame) {
            if (goesOn && meets(element->bounds(), sheet)) goesOn = frame->startParts(display.get(), tracker);
        });
        return goesOn;
    };
    source.finish = [held] { forEachMapFrame(held.get(), [](IMapElement*, IMapFrameParts* frame) { frame->endParts(); }); };
    // In strips: every strip draws only the elements that meet its part of
    // the page; one beside the sheet or in another strip is not drawn at all.
    // The page's own transformation and a moved painter keep every element
    // where the whole picture has it.
    source.drawArea = [held, t, pixels](QPainter& painter, const QRect& area, ICancelTracker* tracker) {
        const QRect seen = area & QRect(QPoint(0, 0), pixels);
        if (seen.isEmpty()) return;
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        const double reach = kElementReach;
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
