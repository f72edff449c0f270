#include "engine/mapexport/PictureSources.h"

#include <QPainter>

#include "engine/carto/HasTransparentLayer.h"
#include "engine/carto/IMapElements.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/elements/IElements.h"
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

}  // namespace

PictureSource MapPictureSource(IMap* map, IDisplayTransformation* view, const QPainterPath& mask, int dpi)
{
    PictureSource source;
    if (!map || !view || dpi < 1) return source;
    const QRect frame = view->deviceFrame();
    source.pixels = ViewPixelSize(frame, dpi);
    if (source.pixels.width() < 1 || source.pixels.height() < 1) return source;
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
    source.draw = [held, t, clip, pixels](QPainter& painter, double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        auto placer = kv::com::make<OccupancyLabelPlacer>();
        if (!clip.isEmpty()) painter.setClipPath(clip, Qt::IntersectClip);
        display->startDrawing(&painter, QRect(QPoint(0, 0), pixels));
        placer->bind(display.get());
        display->setLabelPlacer(static_cast<ILabelPlacer*>(placer.get()));
        try {
            if (auto draw = held.query<IMapDraw>()) draw->drawLayers(display.get(), tracker);
            if (auto elements = held.query<IMapElements>()) elements->drawElements(display.get(), tracker);
        } catch (...) {
            display->finishDrawing();
            throw;
        }
        display->finishDrawing();
    };
    return source;
}

PictureSource PagePictureSource(IGraphicsLayer* page, double widthMm, double heightMm, int dpi)
{
    PictureSource source;
    if (!page || dpi < 1) return source;
    source.pixels = PagePixelSize(widthMm, heightMm, dpi);
    if (source.pixels.width() < 1 || source.pixels.height() < 1) return source;
    auto t = newTransformation(dpi, source.pixels);
    t->setVisibleBounds({0, 0, widthMm, heightMm});
    // A page millimetre is a millimetre of the picture.
    t->setScaleRatio(0.001);
    ComPtr<IGraphicsLayer> held(page);
    const QSize pixels = source.pixels;
    source.draw = [held, t, pixels](QPainter& painter, double, ICancelTracker* tracker) {
        auto display = kv::com::make<Display>();
        display->setTransformation(t.get());
        display->startDrawing(&painter, QRect(QPoint(0, 0), pixels));
        try {
            // Element by element: the page's selection handles stay on screen.
            for (int32_t i = 0; i < held->count(); ++i) {
                if (tracker && !tracker->continueDrawing()) break;
                if (auto e = held->element(i)) e->draw(display.get(), tracker);
            }
        } catch (...) {
            display->finishDrawing();
            throw;
        }
        display->finishDrawing();
    };
    return source;
}

}  // namespace kv::engine
