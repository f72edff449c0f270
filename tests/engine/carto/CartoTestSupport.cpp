/*
 * Builds symbols, layers and finished pictures for the map tests. A test makes a layer, adds it to
 * a map and has it drawn offscreen at a chosen size and extent. A point's pixel is then found by
 * setting up a second transformation with the same frame and bounds, so both calls must be given
 * the same values.
 */
#include "CartoTestSupport.h"

#include <cmath>

#include "engine/carto/FeatureRenderers.h"
#include "engine/display/DisplayTransformation.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

using kv::com::ComPtr;
using namespace kv::engine;

void registerClassesOnce()
{
    // The flag is set after the call, so a registration that throws is tried again next time.
    static bool done = false;
    if (!done) registerCartoClasses();
    done = true;
}

QImage drawMap(IMap* map, int w, int h, const WKSEnvelope& extent, ICancelTracker* tracker,
               IDisplayTransformation** used, ScreenDisplay* given)
{
    ComPtr<ScreenDisplay> display = given ? ComPtr<ScreenDisplay>(given) : kv::com::make<ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, w, h));
    if (auto sr = map->spatialReference()) t->setSpatialReference(sr.get());
    t->setVisibleBounds(extent);
    auto draw = kv::com::query<IMapDraw>(map);
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) { draw->drawLayers(d, tr); });
    display->redraw(tracker);
    if (used) *used = t.copy();
    // RGB32 pixels read back as fully opaque, so tests can compare them directly with qRgb values.
    return display->picture().convertToFormat(QImage::Format_RGB32);
}

ComPtr<ISymbol> fillSymbol(uint32_t c, bool outline)
{
    auto f = kv::com::make<SimpleFillSymbol>();
    f->setColor(c);
    if (!outline) f->setOutline(nullptr);
    return ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(f.get())));
}

ComPtr<ISymbol> squareMarker(uint32_t c, double size)
{
    auto m = kv::com::make<SimpleMarkerSymbol>();
    m->setColor(c);
    m->setStyle(kMarkerSquare);
    m->setSize(size);
    return ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(m.get())));
}

ComPtr<FeatureLayer> featureLayer(const std::string& file, ISymbol* symbol)
{
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(samplePath(file));
    // Without a symbol the layer keeps whatever renderer it has after opening the data.
    if (symbol) {
        auto r = kv::com::make<SimpleRenderer>();
        r->setSymbol(symbol);
        layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    }
    return layer;
}

QPoint devicePoint(int w, int h, const WKSEnvelope& e, double x, double y)
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, w, h));
    t->setVisibleBounds(e);
    const QPointF p = t->mapToDevice(x, y);
    // Floor gives the pixel that contains the point: 12.7 lies in pixel 12, and -0.5 in pixel -1,
    // where a plain cast would give 0.
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

}  // namespace kv::test
