// The map view's redraw after zoom and pan (171k cities and the world's
// countries) beside the engine's plain draw of the same map into an image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/display/DisplayClassIds.h"
#include "platform/com/Activation.h"
#include "tests/support/SampleFolder.h"

namespace {

QString samples() { return kv::test::sampleFolder(); }

struct Scene {
    CKestrava3View view;
    CKestrava3Doc doc;
    // Where both benchmarks start, so that they draw the same extents.
    WKSEnvelope start;
    Scene()
    {
        view.resize(1000, 700);
        doc.setMapView(&view);
        view.SetDocument(&doc);
        doc.OnNewDocument();
        view.AddDataFileToMap(nullptr, QDir(samples()).filePath("world.gpkg"), false);
        view.AddDataFileToMap(nullptr, QDir(samples()).filePath("cities.gpkg"), false);
        view.show();
        view.FullExtent();
        view.mapControl()->drawNow();
        start = view.displayTransformation()->visibleBounds();
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Scene> theScene;

Scene& scene()
{
    if (!theScene) theScene = std::make_unique<Scene>();
    return *theScene;
}

// Each iteration zooms in or out by a quarter (alternately) and pans by ten
// pixels, then draws; both benchmarks run the same sequence from the same start.
void BM_ViewRedrawAfterZoomAndPan(benchmark::State& state)
{
    Scene& s = scene();
    s.view.mapControl()->setExtent(s.start);
    s.view.mapControl()->drawNow();
    int i = 0;
    for (auto _ : state) {
        s.view.FixedZoom((i++ & 1) ? 0.8 : 1.25);
        auto t = s.view.displayTransformation();
        const WKSPoint c = t->centre();
        s.view.PanToPoint(c.x + t->mapUnitsPerPixel() * 10, c.y);
        s.view.mapControl()->drawNow();
    }
}
BENCHMARK(BM_ViewRedrawAfterZoomAndPan)->Unit(benchmark::kMillisecond);

void BM_EngineDrawOfTheSameMap(benchmark::State& state)
{
    Scene& s = scene();
    auto map = s.view.GetActiveMap();
    auto draw = map.query<IMapDraw>();
    auto t = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_DisplayTransformation);
    auto screen = s.view.displayTransformation();
    t->setDeviceFrame(screen->deviceFrame());
    t->setSpatialReference(screen->spatialReference().get());
    t->setVisibleBounds(s.start);
    auto display = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    display->setTransformation(t.get());
    display->setLabelPlacer(s.view.controlDisplay()->labelPlacer().get());
    QImage image(screen->deviceFrame().size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        t->setScaleRatio(t->scaleRatio() * ((i++ & 1) ? 0.8 : 1.25));
        const WKSPoint c = t->centre();
        t->setCentre(c.x + t->mapUnitsPerPixel() * 10, c.y);
        image.fill(Qt::white);
        QPainter p(&image);
        display->startDrawing(&p, QRect(QPoint(), image.size()));
        draw->drawLayers(display.get(), nullptr);
        display->finishDrawing();
    }
}
BENCHMARK(BM_EngineDrawOfTheSameMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScene.reset();
    return 0;
}
