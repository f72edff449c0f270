// How long the interface thread is held when an overview or magnifier draws
// afresh after the main map moved: the detailed coastline country (about
// 200,000 rings and 1.4 million vertices in one feature) at its full extent
// on a window of 480 x 400 pixels. The map window starts its picture in the
// background and returns (until the picture is taken, which is timed with
// it in the second case); the baseline draws the same layer on the same
// frame in one go on the calling thread, as a window painting from its own
// drawing would.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "tests/support/RealisticPolygons.h"
#include "windows/MapWindowPicture.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

constexpr int W = 480, H = 400;

ComPtr<IMapLayer> coastlineLayer()
{
    static QTemporaryDir dir;
    static const std::string path = kv::test::coastlineFile(dir.filePath("coastline.gpkg").toStdString());
    registerCartoClasses();
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x8CB4D2);
    auto line = kv::com::make<SimpleLineSymbol>();
    line->setColor(0);
    line->setWidth(0);
    fill->setOutline(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(line.get())));
    auto r = kv::com::make<SimpleRenderer>();
    r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get())));
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    return ComPtr<IMapLayer>(static_cast<IMapLayer*>(layer.get()));
}

ComPtr<IDisplayTransformation> overviewView()
{
    const kv::test::LonLatBox b = kv::test::fittedTo(kv::test::coastlineBox(), W, H);
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, W, H));
    t->setVisibleBounds({b.minx, b.miny, b.maxx, b.maxy});
    return ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(t.get()));
}

// The map window's rendering: the interface thread's share only (arg 0), or
// until its picture is taken (arg 1).
void BM_MapWindowRendering(benchmark::State& state)
{
    auto layer = coastlineLayer();
    auto view = overviewView();
    bool ready = false;
    MapWindowPicture picture([&] { ready = true; });
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        picture.start(view.get(), {MapWindowPicture::layerTask(layer.get(), view.get())}, 0xFFFFFF, true);
        const double started = clock.nsecsElapsed() / 1e9;
        picture.wait();
        state.SetIterationTime(state.range(0) ? clock.nsecsElapsed() / 1e9 : started);
    }
    benchmark::DoNotOptimize(ready);
}

// Baseline: the same layer drawn in one go on the calling thread.
void BM_DrawingInOneGo(benchmark::State& state)
{
    auto layer = coastlineLayer();
    auto view = overviewView();
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        auto display = kv::com::make<Display>();
        display->setTransformation(view.get());
        display->startDrawing(&painter, QRect(0, 0, W, H));
        layer->draw(kDrawPhaseGeography, static_cast<IDisplay*>(display.get()), nullptr);
        display->finishDrawing();
        painter.end();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

}  // namespace

BENCHMARK(BM_MapWindowRendering)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingInOneGo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
