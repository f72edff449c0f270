// Drawing speed of feature layers beside a plain loop (OGR read + QPainter
// draw) on generated data: 50k polygons of 33 vertices, 1M points, drawn into
// 1920x1080 with antialiasing off (arg 0) and on (arg 1).
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/ScreenDisplay.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
constexpr int W = 1920, H = 1080;
const WKSEnvelope kFull{0, 0, 1000, 1000 * 1080.0 / 1920};
const WKSEnvelope kZoom{100, 100, 120, 100 + 20 * 1080.0 / 1920};

QTemporaryDir* dataDir()
{
    static QTemporaryDir dir;
    return &dir;
}

std::string makeData(const char* name, bool polygons, int count)
{
    GDALAllRegister();
    const std::string path = dataDir()->filePath(name).toStdString();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("data", nullptr, polygons ? wkbPolygon : wkbPoint, nullptr);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(0, 1000), uy(0, 562.5);
    ds->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        const double cx = ux(rng), cy = uy(rng);
        if (polygons) {
            OGRLinearRing ring;
            for (int k = 0; k <= 32; ++k) {
                const double a = 2 * M_PI * (k % 32) / 32;
                ring.addPoint(cx + 2 * std::cos(a), cy + 2 * std::sin(a));
            }
            OGRPolygon poly;
            poly.addRing(&ring);
            f.SetGeometry(&poly);
        } else {
            OGRPoint p(cx, cy);
            f.SetGeometry(&p);
        }
        if (layer->CreateFeature(&f) != OGRERR_NONE) std::abort();
    }
    ds->CommitTransaction();
    return path;
}

const std::string& polygonsPath()
{
    static std::string p = makeData("polygons.gpkg", true, 50000);
    return p;
}
const std::string& pointsPath()
{
    static std::string p = makeData("points.gpkg", false, 1000000);
    return p;
}

// The plain loop: read every feature in view with OGR and draw it.
void plainLoop(benchmark::State& state, const std::string& path, bool polygons, const WKSEnvelope& view)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    const double sx = W / (view.maxx - view.minx), sy = H / (view.maxy - view.miny);
    QPolygonF poly;
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(QColor(200, 180, 140));
        layer->SetSpatialFilterRect(view.minx, view.miny, view.maxx, view.maxy);
        layer->ResetReading();
        while (OGRFeature* f = layer->GetNextFeature()) {
            const OGRGeometry* g = f->GetGeometryRef();
            if (polygons) {
                const OGRLinearRing* ring = g->toPolygon()->getExteriorRing();
                poly.resize(0);
                for (int i = 0; i < ring->getNumPoints(); ++i)
                    poly.append(QPointF((ring->getX(i) - view.minx) * sx, (view.maxy - ring->getY(i)) * sy));
                p.drawPolygon(poly);
            } else {
                const OGRPoint* pt = g->toPoint();
                p.fillRect(QRectF((pt->getX() - view.minx) * sx - 2, (view.maxy - pt->getY()) * sy - 2, 4, 4),
                           Qt::black);
            }
            OGRFeature::DestroyFeature(f);
        }
    }
}

void engineDraw(benchmark::State& state, const std::string& path, bool polygons, const WKSEnvelope& view)
{
    registerCartoClasses();
    auto map = kv::com::make<Map>();
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    auto r = kv::com::make<SimpleRenderer>();
    if (polygons) {
        auto f = kv::com::make<SimpleFillSymbol>();
        f->setColor(0x8CB4C8);
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(f.get())));
    } else {
        auto m = kv::com::make<SimpleMarkerSymbol>();
        m->setStyle(kMarkerSquare);
        m->setSize(3);
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(m.get())));
    }
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    map->add(layer.get());
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    auto display = kv::com::make<ScreenDisplay>();
    display->transformation()->setDeviceFrame(QRect(0, 0, W, H));
    display->transformation()->setVisibleBounds(view);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        display->startDrawing(&p, QRect());
        map->drawLayers(display.get(), nullptr);
        display->finishDrawing();
    }
}

void BM_PlainPolygons(benchmark::State& s) { plainLoop(s, polygonsPath(), true, kFull); }
void BM_MapPolygons(benchmark::State& s) { engineDraw(s, polygonsPath(), true, kFull); }
void BM_PlainPolygonsZoomed(benchmark::State& s) { plainLoop(s, polygonsPath(), true, kZoom); }
void BM_MapPolygonsZoomed(benchmark::State& s) { engineDraw(s, polygonsPath(), true, kZoom); }
void BM_PlainPoints(benchmark::State& s) { plainLoop(s, pointsPath(), false, kFull); }
void BM_MapPoints(benchmark::State& s) { engineDraw(s, pointsPath(), false, kFull); }
void BM_PlainPointsZoomed(benchmark::State& s) { plainLoop(s, pointsPath(), false, kZoom); }
void BM_MapPointsZoomed(benchmark::State& s) { engineDraw(s, pointsPath(), false, kZoom); }
}  // namespace

BENCHMARK(BM_PlainPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPolygonsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPolygonsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPointsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPointsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
