// Background drawing of a detailed coastline country (about 200,000 rings
// and 1.4 million vertices in one feature), 1920x1080, antialiased, full
// extent (arg 0) and zoomed to 1/20 (arg 1):
// - how long a drawing takes to stop after Cancel, wherever it stands (inside
//   the one long feature), for cancels 10 to 160 ms after the start; beside it
//   the whole drawing, which is how long a stop would take without
//   checkpoints inside a feature;
// - the same seen from the map control: how long after the Cancel of its
//   tracker the control reports its drawing stopped (the window's thread
//   running its events meanwhile; the cancels spread over the period of the
//   control's stop watch); the worker is let finish between iterations,
//   untimed;
// - how late the window's thread answers while the control draws (the
//   longest delay of a queued call posted every 5 ms), beside the same map
//   drawn in one go on the window's thread, as before background drawing;
// - how long the window takes to paint itself whole while the control draws
//   after a wheel step.
// Times are the measured delays (manual time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include <ogr_geometry.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/control/MapCtrl.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/elements/ElementClassIds.h"
#include "tests/support/RealisticPolygons.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {
constexpr int W = 1920, H = 1080;

WKSEnvelope fitted(const kv::test::LonLatBox& box)
{
    const kv::test::LonLatBox b = kv::test::fittedTo(box, W, H);
    return {b.minx, b.miny, b.maxx, b.maxy};
}

WKSEnvelope viewOf(benchmark::State& state)
{
    return fitted(state.range(0) ? kv::test::coastlineZoomBox() : kv::test::coastlineBox());
}

// The map of the polygon layer at path, filled and outlined.
ComPtr<Map> polygonMap(const std::string& path)
{
    registerCartoClasses();
    registerElementClasses();
    auto map = kv::com::make<Map>();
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
    map->add(static_cast<IMapLayer*>(layer.get()));
    return map;
}

ComPtr<Map> coastlineMap()
{
    static QTemporaryDir dir;
    static const std::string path = kv::test::coastlineFile(dir.filePath("coastline.gpkg").toStdString());
    return polygonMap(path);
}

// A layer as real data often has it: few features (48) with millions of
// vertices between them (4.8 million: each feature 10,000 islands with a
// hole), over 8 x 6 degrees. One batch of the stream's default size holds
// the whole layer.
constexpr kv::test::LonLatBox kFewFeaturesBox{0, 0, 8, 6};
ComPtr<Map> fewFeaturesMap()
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath("few-features.gpkg").toStdString();
        std::vector<std::unique_ptr<OGRMultiPolygon>> parts;
        std::vector<const OGRMultiPolygon*> all;
        for (int i = 0; i < 48; ++i) {
            parts.push_back(kv::test::islandGrid(100, 100, 0.008, 0.01, i % 8, i / 8));
            all.push_back(parts.back().get());
        }
        kv::test::writePolygonLayer(p, all.data(), int(all.size()));
        return p;
    }();
    return polygonMap(path);
}

// The real shape of a coastline layer: ten features of about 800,000
// vertices each (8 million in all), each a generated country of its own
// seed over the same stretch of coast, as a layer of a few detailed
// coastlines. A batch holds one feature or two.
ComPtr<Map> tenCoastlinesMap()
{
    static QTemporaryDir dir;
    static const std::string path =
        kv::test::coastlinesFile(dir.filePath("ten-coastlines.gpkg").toStdString(), 10, kv::test::tenCoastlinesSpec());
    return polygonMap(path);
}

ComPtr<IDisplayTransformation> viewTransformation(const WKSEnvelope& e, ISpatialReference* sr)
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, W, H));
    t->setSpatialReference(sr);
    t->setVisibleBounds(e);
    return ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(t.get()));
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The iteration takes the time measured; the longest one is kept too.
struct Timing {
    benchmark::State& state;
    double worst = 0;
    void take(double ms)
    {
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    ~Timing() { state.counters["worst_ms"] = worst; }
};

std::shared_ptr<BackgroundDrawing> startDrawing(Map* map, IDisplayTransformation* view)
{
    BackgroundDrawing::Setup setup;
    setup.view = view;
    return BackgroundDrawing::start(setup, mapDrawTasks(map, view));
}

// Each iteration: a drawing started, cancelled delayMs later, timed from the
// cancel until it stopped (every task returned; work it no longer waits for,
// a read nothing reaches, ends aside and is let end between iterations).
void timeStops(benchmark::State& state, Map* map, IDisplayTransformation* view, int delayMs)
{
    Timing timing{state};
    for (auto _ : state) {
        auto drawing = startDrawing(map, view);
        QThread::msleep(static_cast<unsigned long>(delayMs));
        QElapsedTimer clock;
        clock.start();
        drawing->cancel();
        drawing->wait();
        timing.take(msSince(clock));
        // A read the drawing stopped waiting for ends aside: let it end
        // before the next iteration, untimed, so as not to slow that one.
        BackgroundDrawing::stopAll();
    }
}

void BM_StopInsideALongFeature(benchmark::State& state)
{
    auto map = coastlineMap();
    auto view = viewTransformation(viewOf(state), map->spatialReference().get());
    timeStops(state, map.get(), view.get(), static_cast<int>(state.range(1)));
}

// How long a drawing of the few-feature layer takes to stop after Cancel,
// for cancels 0 to 160 ms after the start (a batch of the stream is read
// whole, but the drawing does not wait for the read it stops in); beside it
// the whole drawing.
void BM_StopInAFewFeatureLayer(benchmark::State& state)
{
    auto map = fewFeaturesMap();
    auto view = viewTransformation(fitted(kFewFeaturesBox), map->spatialReference().get());
    timeStops(state, map.get(), view.get(), static_cast<int>(state.range(0)));
    QElapsedTimer whole;
    whole.start();
    startDrawing(map.get(), view.get())->wait();
    state.counters["whole_ms"] = msSince(whole);
}

// How long a drawing of the ten coastlines takes to stop after Cancel, for
// cancels from the start (0 ms: while the layer opens and the first batch is
// read) to 160 ms after it, at full extent (arg 0) and zoomed to 1/20 (arg
// 1); beside it the whole drawing.
void BM_StopInTenCoastlines(benchmark::State& state)
{
    auto map = tenCoastlinesMap();
    auto view = viewTransformation(viewOf(state), map->spatialReference().get());
    timeStops(state, map.get(), view.get(), static_cast<int>(state.range(1)));
    QElapsedTimer whole;
    whole.start();
    startDrawing(map.get(), view.get())->wait();
    state.counters["whole_ms"] = msSince(whole);
}

void BM_ControlStopsInsideALongFeature(benchmark::State& state)
{
    auto map = coastlineMap();
    auto ctrl = MapCtrl::create();
    ctrl->widget()->resize(W, H);
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent(viewOf(state));
    ctrl->drawNow();
    const int delayMs = static_cast<int>(state.range(1));
    Timing timing{state};
    int iteration = 0;
    for (auto _ : state) {
        // The window's thread runs its events all along, as in the program.
        auto runEvents = [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        };
        ctrl->refresh();
        QCoreApplication::processEvents();  // the drawing starts
        // Spread over the control's stop watch period: a cancel comes at any
        // point of it.
        const qint64 delayNs = delayMs * 1000000LL + (iteration++ % 8) * MapCtrl::kStopWatchMs * 1000000LL / 8;
        QElapsedTimer since;
        since.start();
        while (since.nsecsElapsed() < delayNs) runEvents();
        QElapsedTimer clock;
        clock.start();
        ctrl->drawCancelTracker()->cancel();
        while (ctrl->isDrawing()) runEvents();
        timing.take(msSince(clock));
        BackgroundDrawing::stopAll();
        QCoreApplication::processEvents();
    }
}

void BM_WholeDrawing(benchmark::State& state)
{
    auto map = coastlineMap();
    auto view = viewTransformation(viewOf(state), map->spatialReference().get());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto drawing = startDrawing(map.get(), view.get());
        drawing->wait();
        state.SetIterationTime(msSince(clock) / 1000);
    }
}

// Posts a queued call every 5 ms while running() and notes the longest wait
// for it to be handled.
template <class Running>
double longestWait(Running running)
{
    double worst = 0;
    QElapsedTimer clock;
    clock.start();
    while (running()) {
        const qint64 posted = clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            qApp, [&, posted] { worst = std::max(worst, (clock.nsecsElapsed() - posted) / 1e6); }, Qt::QueuedConnection);
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return worst;
}

void BM_WindowWaitWhileDrawing(benchmark::State& state)
{
    auto map = coastlineMap();
    auto ctrl = MapCtrl::create();
    ctrl->widget()->resize(W, H);
    ctrl->widget()->show();
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent(viewOf(state));
    ctrl->drawNow();
    Timing timing{state};
    for (auto _ : state) {
        ctrl->refresh();
        QCoreApplication::processEvents();  // the drawing starts
        timing.take(longestWait([&] { return ctrl->isDrawing(); }));
    }
}

// The window painted whole (synchronously) while the control draws after a
// wheel step: the last picture scaled to the new extent, then the drawing as
// far as it got; the longest paint of a drawing is the iteration's time.
void BM_WindowRepaintWhileDrawing(benchmark::State& state)
{
    auto map = coastlineMap();
    auto ctrl = MapCtrl::create();
    QWidget* window = ctrl->widget();
    window->resize(W, H);
    window->show();
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent(viewOf(state));
    ctrl->drawNow();
    Timing timing{state};
    bool in = true;
    for (auto _ : state) {
        ctrl->zoomAt(in ? 1.25 : 0.8, W / 3.0, H / 3.0);
        in = !in;
        QCoreApplication::processEvents();  // the drawing starts
        double worst = 0;
        int paints = 0;
        while (ctrl->isDrawing() || paints == 0) {
            QElapsedTimer clock;
            clock.start();
            window->repaint();
            worst = std::max(worst, msSince(clock));
            ++paints;
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
        timing.take(worst);
    }
}

void BM_WindowWaitDrawingInOneGo(benchmark::State& state)
{
    auto map = coastlineMap();
    auto view = viewTransformation(viewOf(state), map->spatialReference().get());
    auto display = kv::com::make<ScreenDisplay>();
    display->setTransformation(view.get());
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* t) { map->drawLayers(d, t); });
    for (auto _ : state) {
        // A call posted just before the drawing waits for all of it.
        QElapsedTimer clock;
        double wait = 0;
        clock.start();
        QMetaObject::invokeMethod(
            qApp, [&] { wait = msSince(clock); }, Qt::QueuedConnection);
        display->invalidate();
        display->redraw(nullptr);
        QCoreApplication::processEvents();
        state.SetIterationTime(wait / 1000);
    }
}
}  // namespace

BENCHMARK(BM_StopInsideALongFeature)
    ->ArgsProduct({{0, 1}, {10, 40, 80, 160}})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopInAFewFeatureLayer)
    ->ArgsProduct({{0, 1, 10, 40, 80, 160}})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopInTenCoastlines)
    ->ArgsProduct({{0, 1}, {0, 1, 10, 40, 80, 160}})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlStopsInsideALongFeature)
    ->ArgsProduct({{0, 1}, {10, 40, 80, 160}})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDrawing)->Arg(0)->Arg(1)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWaitWhileDrawing)->Arg(0)->Arg(1)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRepaintWhileDrawing)->Arg(0)->Arg(1)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWaitDrawingInOneGo)->Arg(0)->Arg(1)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
