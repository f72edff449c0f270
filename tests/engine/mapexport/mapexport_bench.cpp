// Raster export against the plain way of making the same file: drawing the
// whole picture into one QImage and saving it with Qt. The export draws in
// strips and encodes through GDAL; it should stay within 1.3 times the
// plain way, and its memory bounded by the strip size at any resolution.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <string>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/geometry/Geometries.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/PictureSources.h"
#include "engine/mapexport/StripPlan.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SampleFolder.h"

namespace {

using namespace kv::engine;

using kv::test::peakMegabytes;
using kv::test::resetPeak;

// An A4 page of shapes and text at dpi, drawn in page millimetres.
PictureSource page(int dpi)
{
    PictureSource s;
    s.pixels = PagePixelSize(210, 297, dpi);
    s.draw = [](QPainter& p, double dpi, ICancelTracker*) {
        p.save();
        p.scale(dpi / 25.4, dpi / 25.4);
        p.setPen(QPen(Qt::black, 0.5));
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 230));
            p.drawEllipse(QRectF(10 + (i % 20) * 9.5, 20 + (i / 20) * 13, 8, 11));
        }
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(12);
        p.setFont(f);
        for (int i = 0; i < 40; ++i) p.drawText(QPointF(12, 25 + i * 6.5), QStringLiteral("Kestrava sample page, line %1").arg(i));
        p.restore();
    };
    return s;
}

void BM_ExportPng300(benchmark::State& state)
{
    const PictureSource s = page(300);
    const std::string path = (QDir::tempPath() + QStringLiteral("/kv-bench-export.png")).toStdString();
    for (auto _ : state) {
        PictureRequest r{path};
        r.dpi = 300;
        benchmark::DoNotOptimize(ExportPicture(r, s).written);
    }
    QFile::remove(QString::fromStdString(path));
}
BENCHMARK(BM_ExportPng300)->Unit(benchmark::kMillisecond);

// The baseline: one QImage of the whole page, saved by Qt; peak_MB the
// process's peak memory over it.
void qimagePng(benchmark::State& state, int dpi)
{
    const PictureSource s = page(dpi);
    const QString path = QDir::tempPath() + QStringLiteral("/kv-bench-qimage.png");
    resetPeak();
    for (auto _ : state) {
        QImage image(s.pixels, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(dpi / 0.0254));
        image.setDotsPerMeterY(int(dpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            s.draw(p, dpi, nullptr);
        }
        benchmark::DoNotOptimize(image.save(path));
    }
    state.counters["peak_MB"] = peakMegabytes();
    QFile::remove(path);
}

void BM_QImagePng300(benchmark::State& state) { qimagePng(state, 300); }
BENCHMARK(BM_QImagePng300)->Unit(benchmark::kMillisecond);

// A4 at 1200 dpi (9921 x 14031 pixels, 418 MB of 3-byte pixels) in strips
// of 96 MiB: strip_MB is the strip's bytes, what the export should hold;
// peak_MB the process's peak memory over the export, which GDAL's block
// cache would raise by hundreds of megabytes if it kept the written rows.
// The PNG goes through a staging TIFF that the encoder reads back.
void exportAt1200(benchmark::State& state, const char* ending)
{
    const PictureSource s = page(1200);
    const std::string path = (QDir::tempPath() + QStringLiteral("/kv-bench-export.") + QLatin1String(ending)).toStdString();
    resetPeak();
    for (auto _ : state) {
        PictureRequest r{path};
        r.dpi = 1200;
        r.compression = 1;
        benchmark::DoNotOptimize(ExportPicture(r, s).written);
    }
    const int overlap = StripOverlap(1200);
    const StripPlan plan = PlanStrips(s.pixels.width(), s.pixels.height(), kExportStripBytes, 4, overlap);
    state.counters["strip_MB"] = double(plan.rows + 2 * overlap) * s.pixels.width() * 4 / 1e6;
    state.counters["picture_MB"] = double(s.pixels.height()) * s.pixels.width() * 4 / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
    QFile::remove(QString::fromStdString(path));
}

void BM_ExportTiff1200(benchmark::State& state) { exportAt1200(state, "tif"); }
BENCHMARK(BM_ExportTiff1200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportPng1200(benchmark::State& state) { exportAt1200(state, "png"); }
BENCHMARK(BM_ExportPng1200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QImagePng1200(benchmark::State& state) { qimagePng(state, 1200); }
BENCHMARK(BM_QImagePng1200)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page of the sample data: an A4 sheet with a map frame of the world's
// countries and its cities named, and a second frame beside the sheet (as a
// page keeps one it does not print), exported to PNG at 1200 dpi in strips
// of 96 MiB. peak_MB is the process's peak memory over the export.
kv::com::ComPtr<FeatureLayer> sampleLayer(const char* file, ISymbol* symbol)
{
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(kv::test::sampleFolder().toStdString() + "/" + file);
    auto r = kv::com::make<SimpleRenderer>();
    r->setSymbol(symbol);
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    return layer;
}

kv::com::ComPtr<GraphicsLayer> samplePage()
{
    static const bool registered = (registerCartoClasses(), registerElementClasses(), true);
    (void)registered;
    auto page = kv::com::make<GraphicsLayer>();
    auto frameAt = [&](const WKSEnvelope& box) {
        auto map = kv::com::make<Map>();
        auto fill = kv::com::make<SimpleFillSymbol>();
        fill->setColor(0x8CB4D2);
        map->add(sampleLayer("world.gpkg", static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get()))).get());
        auto marker = kv::com::make<SimpleMarkerSymbol>();
        marker->setColor(0x2020A0);
        marker->setSize(6);
        auto cities = sampleLayer("naturalearth_cities.shp", static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(marker.get())));
        auto props = cities->labels()->properties();
        props->setEnabled(true);
        props->setFieldName("name");
        map->add(cities.get());
        auto frame = kv::com::make<MapFrameElement>();
        frame->setGeometry(makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
        frame->setMap(static_cast<IMap*>(map.get()));
        page->add(static_cast<IMapElement*>(frame.get()));
    };
    frameAt({15, 40, 195, 280});
    frameAt({230, 40, 330, 140});
    return page;
}

void BM_PageWithMapFramesPng1200(benchmark::State& state)
{
    auto page = samplePage();
    const PictureSource s = PagePictureSource(page.get(), 210, 297, 1200);
    const std::string path = (QDir::tempPath() + QStringLiteral("/kv-bench-frames.png")).toStdString();
    resetPeak();
    for (auto _ : state) {
        PictureRequest r{path};
        r.dpi = 1200;
        const PictureResult done = ExportPicture(r, s);
        if (!done.written) return state.SkipWithError(done.message.c_str());
    }
    state.counters["peak_MB"] = peakMegabytes();
    QFile::remove(QString::fromStdString(path));
    page->removeAll();
}
BENCHMARK(BM_PageWithMapFramesPng1200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
