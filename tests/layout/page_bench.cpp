// Redrawing an A4 page that holds a map frame of the sample map, a legend
// of about fifty rows and a scale bar, beside drawing the frame's map alone
// into an image of the frame's pixel size: the page's own elements should
// cost little next to the map.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/display/Display.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/geometry/Geometries.h"
#include "tests/support/SampleFolder.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

QString samples() { return kv::test::sampleFolder(); }

// An A4 sheet at 96 dots per inch.
constexpr double kDpi = 96;
// Truncated to whole pixels: 793.7 by 1122.5 becomes 793 by 1122.
const QSize kPagePixels(int(210 / 25.4 * kDpi), int(297 / 25.4 * kDpi));

// The document, view and page shared by both benchmarks. The frame and legend are kept as members
// because the benchmarks read them again, while the scale bar is reached through the page alone.
struct Scene {
    CKestrava3View view;
    CKestrava3Doc doc;
    ComPtr<GraphicsLayer> page = kv::com::make<GraphicsLayer>();
    ComPtr<MapFrameElement> frame = kv::com::make<MapFrameElement>();
    ComPtr<LegendElement> legend = kv::com::make<LegendElement>();
    Scene()
    {
        // View and document are tied to each other and a new document is made before data is
        // added, so that the layers have a map to go into.
        view.resize(1000, 700);
        doc.setMapView(&view);
        view.SetDocument(&doc);
        doc.OnNewDocument();
        view.AddDataFileToMap(nullptr, QDir(samples()).filePath("world.gpkg"), false);
        view.AddDataFileToMap(nullptr, QDir(samples()).filePath("cities.gpkg"), false);
        // Small layers, each a name and a symbol in the legend: 4 + 2 x 23 rows.
        for (int i = 0; i < 23; ++i) view.AddDataFileToMap(nullptr, QDir(samples()).filePath("columbus.shp"), false);
        frame->setGeometry(makeEnvelope(15.75, 53.46, 194.25, 264.33).get());
        // The frame shows the view's active map, the same one that BM_FrameMapAlone draws, which
        // keeps the two timings comparable.
        frame->setMap(view.GetActiveMap().get());
        page->add(static_cast<IMapElement*>(frame.get()));
        legend->setGeometry(makeEnvelope(149.625, 21.88, 194.25, 43.46).get());
        legend->setMapFrame(static_cast<IMapElement*>(frame.get()));
        page->add(static_cast<IMapElement*>(legend.get()));
        auto bar = kv::com::make<ScaleBarElement>();
        bar->setGeometry(makeEnvelope(24.5, 39.6, 88.9, 46.53).get());
        bar->setMapFrame(static_cast<IMapElement*>(frame.get()));
        page->add(static_cast<IMapElement*>(bar.get()));
    }
};

std::unique_ptr<Scene> theScene;

// Builds the scene on first use, outside the timed loops, so loading the data is not measured. It
// must not be called before main has created the application, as the scene holds a widget.
Scene& scene()
{
    if (!theScene) theScene = std::make_unique<Scene>();
    return *theScene;
}

void BM_PageWithFrameLegendAndScaleBar(benchmark::State& state)
{
    Scene& s = scene();
    auto display = kv::com::make<kv::engine::Display>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(QPoint(), kPagePixels));
    t->setResolution(kDpi);
    // The page is measured in millimetres, so the whole sheet fills the device frame set above.
    t->setVisibleBounds({0, 0, 210, 297});
    QImage image(kPagePixels, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing the image and opening the painter are inside the loop and so part of the time,
        // in both benchmarks alike.
        image.fill(Qt::white);
        QPainter p(&image);
        display->startDrawing(&p, QRect(QPoint(), image.size()));
        s.page->draw(display.get(), nullptr);
        display->finishDrawing();
    }
    state.counters["legend rows"] = s.legend->rowCount();
}
BENCHMARK(BM_PageWithFrameLegendAndScaleBar)->Unit(benchmark::kMillisecond);

void BM_FrameMapAlone(benchmark::State& state)
{
    Scene& s = scene();
    // The frame's pixel size on that page.
    const QSize size(int((194.25 - 15.75) / 25.4 * kDpi + 0.5), int((264.33 - 53.46) / 25.4 * kDpi + 0.5));
    // Asks the frame for its own map transformation at that size, so the map is drawn as the frame
    // would show it.
    auto view = s.frame->mapTransformation(QRect(QPoint(), size), kDpi);
    auto display = kv::com::make<kv::engine::Display>();
    display->setTransformation(view.get());
    auto draw = s.view.GetActiveMap().query<IMapDraw>();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        display->startDrawing(&p, QRect(QPoint(), image.size()));
        draw->drawLayers(display.get(), nullptr);
        display->finishDrawing();
    }
}
BENCHMARK(BM_FrameMapAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads this when the application is constructed, so it has to come first; the benchmark
    // then needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scene's widget must be gone before the application object is, and a static would
    // otherwise outlive main.
    theScene.reset();
    return 0;
}
