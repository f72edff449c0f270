// Identify of a point on 1,000,000 points (a 1000 x 1000 grid with a little
// jitter, one unit apart, in a GeoPackage) as the identify pane runs it: the
// 9 by 9 pixel search envelope of a click, the layer test, the features met
// through the data's spatial index, the tree and the field list of the last
// result. Beside it the same search without the index on the same file: every
// feature read and its point tested against the same envelope.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QFile>
#include <random>

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "windows/CDlgIdentify.h"
#include "windows/IdentifySearch.h"

using kv::com::ComPtr;

namespace {

constexpr int kSide = 1000;

const std::string& pointsFile()
{
    static const std::string path = [] {
        const QString folder = QDir::temp().filePath(QStringLiteral("kv-bench-identify-1"));
        QDir().mkpath(folder);
        const std::string file = (folder + QStringLiteral("/points.gpkg")).toStdString();
        if (QFile::exists(QString::fromStdString(file))) return file;
        kv::engine::ensureGdal();
        auto ds = kv::engine::createVectorDataset("GPKG", file + ".part", kv::engine::dataFormats());
        OGRLayer* layer = ds->CreateLayer("points", nullptr, wkbPoint, nullptr);
        OGRFieldDefn name("NAME", OFTString);
        layer->CreateField(&name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(-0.2, 0.2);
        layer->StartTransaction();
        for (int i = 0; i < kSide * kSide; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            f.SetField(0, ("P" + std::to_string(i)).c_str());
            OGRPoint p(i % kSide + jitter(rng), i / kSide + jitter(rng));
            f.SetGeometry(&p);
            layer->CreateFeature(&f);
        }
        layer->CommitTransaction();
        ds.reset();
        QFile::rename(QString::fromStdString(file + ".part"), QString::fromStdString(file));
        return file;
    }();
    return path;
}

// A display showing 100 x 100 units of the grid's middle on 1000 x 1000 pixels.
ComPtr<IDisplay> middleDisplay()
{
    auto t = kv::com::make<kv::engine::DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, 1000, 1000));
    t->setVisibleExtent(kv::engine::makeEnvelope(450, 450, 550, 550).get());
    auto display = kv::com::make<kv::engine::Display>();
    display->setTransformation(t.get());
    return ComPtr<IDisplay>(static_cast<IDisplay*>(display.get()));
}

void BM_IdentifyPointOnMillionPoints(benchmark::State& state)
{
    auto map = kv::com::make<kv::engine::Map>();
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(pointsFile());
    map.query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
    ComPtr<IDisplay> display = middleDisplay();
    CDlgIdentify pane;
    pane.SetMapAndDisplay(map.query<IMap>().get(), display.get());
    pane.RefreshLayerList(map.query<IMap>().get());
    // The pixel of the grid point (500, 500).
    const QPoint p = display->transformation()->mapToDevice(500, 500).toPoint();
    for (auto _ : state) {
        pane.IdentifyInRect(0, false, p.x(), p.y(), p.x(), p.y());
        benchmark::DoNotOptimize(pane.resultCount());
    }
    state.counters["results"] = pane.resultCount();
}
BENCHMARK(BM_IdentifyPointOnMillionPoints)->Unit(benchmark::kMillisecond);

void BM_SameSearchWithoutIndex(benchmark::State& state)
{
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(pointsFile());
    ComPtr<IDisplay> display = middleDisplay();
    auto t = display->transformation();
    const QPoint p = t->mapToDevice(500, 500).toPoint();
    const WKSEnvelope search = IdentifySearchEnvelope(t.get(), p.x(), p.y(), p.x(), p.y())->extent2D();
    auto featureClass = layer.query<IFeatureLayer>()->featureClass();
    int met = 0;
    for (auto _ : state) {
        met = 0;
        auto cursor = featureClass->search(nullptr);
        while (ComPtr<IFeature> f = cursor->next()) {
            const WKSEnvelope e = f->extent()->extent2D();
            if (e.minx <= search.maxx && e.maxx >= search.minx && e.miny <= search.maxy && e.maxy >= search.miny) ++met;
        }
        benchmark::DoNotOptimize(met);
    }
    state.counters["results"] = met;
}
BENCHMARK(BM_SameSearchWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
