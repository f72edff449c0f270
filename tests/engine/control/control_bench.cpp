// A redraw of the map control after a zoom or pan (world countries under the
// 171k cities of the samples) beside the same map drawn straight into a QImage
// of the same size through IMapDraw, over the same extents. The ratio
// control/direct is the control's own cost: event firing, its display's
// picture and the element layers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/control/MapCtrl.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/elements/ElementClassIds.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {
constexpr int W = 1280, H = 800;
// Zoomed to western Europe; the pan moves the view by a fifth of its width.
const WKSEnvelope kZoom{-12, 35, 28, 60};

// The sample folder (the test main's helper is not linked into benchmarks).
std::string sample(const char* name)
{
    return QDir::homePath().toStdString() + "/.cache/kestrava/sample-data/samples/" + name;
}

ComPtr<Map> makeMap()
{
    registerCartoClasses();
    registerElementClasses();
    auto map = kv::com::make<Map>();
    auto world = kv::com::make<FeatureLayer>();
    world->openData(sample("world.gpkg"));
    auto cities = kv::com::make<FeatureLayer>();
    cities->openData(sample("cities.gpkg"), "cities");
    map->add(world.get());
    map->add(cities.get());
    return map;
}

WKSEnvelope panned(int step)
{
    const double dx = (step % 2 ? 1 : -1) * (kZoom.maxx - kZoom.minx) / 5;
    return {kZoom.minx + dx, kZoom.miny, kZoom.maxx + dx, kZoom.maxy};
}

void BM_ControlRedraw(benchmark::State& state)
{
    auto map = makeMap();
    auto ctrl = MapCtrl::create();
    ctrl->widget()->resize(W, H);
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent(kZoom);
    ctrl->drawNow();
    int step = 0;
    for (auto _ : state) {
        ctrl->setExtent(panned(++step));
        ctrl->drawNow();
        benchmark::DoNotOptimize(ctrl->picture().constBits());
    }
}

void BM_DirectMapDraw(benchmark::State& state)
{
    auto map = makeMap();
    auto display = kv::com::make<ScreenDisplay>();
    display->transformation()->setDeviceFrame(QRect(0, 0, W, H));
    display->transformation()->setVisibleBounds(kZoom);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        display->transformation()->setVisibleBounds(panned(++step));
        img.fill(Qt::white);
        QPainter p(&img);
        display->startDrawing(&p, QRect());
        static_cast<IMapDraw*>(map.get())->drawLayers(display.get(), nullptr);
        display->finishDrawing();
    }
}

// What a repaint of the control costs once the map is drawn: its paint
// handler paints the window (here an opaque window's backing image) from the
// drawn picture, as after every drawing and on every expose.
void BM_ControlRepaintFromPicture(benchmark::State& state)
{
    auto map = makeMap();
    auto ctrl = MapCtrl::create();
    QWidget* w = ctrl->widget();
    w->resize(W, H);
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent(kZoom);
    ctrl->drawNow();
    QImage window(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        w->render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
}
}  // namespace

BENCHMARK(BM_ControlRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectMapDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlRepaintFromPicture)->Unit(benchmark::kMicrosecond);
