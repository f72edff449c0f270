// A large GeoJSON (GDAL reads such files whole) as the program opens it and
// draws it, against GDAL's own read of the same file: the open writes an
// indexed copy once, the drawings (on workers, each through a copy of the
// class) read that copy. Memory is the process's peak (VmHWM) over the case,
// reset before it. KV_BENCH_GEOJSON_MB sizes the generated file (default 24).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <string>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/data/GdalSupport.h"
#include "tests/support/LandGeoJson.h"
#include "tests/support/ProcessStatus.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

struct LandFile {
    QTemporaryDir dir;
    std::string path;
    kv::test::LandGeoJson made;
    LandFile()
    {
        int64_t mb = 24;
        if (const char* v = std::getenv("KV_BENCH_GEOJSON_MB")) std::from_chars(v, v + std::strlen(v), mb);
        // Scratch files of the benchmark stay apart from the user's cache.
        qputenv("KESTRAVA_HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
        path = (dir.path() + QStringLiteral("/land.geojson")).toStdString();
        made = kv::test::writeLandGeoJson(path, mb * 1024 * 1024);
    }
};

const LandFile& land()
{
    static LandFile f;
    return f;
}

using kv::test::statusKb;

// Starts a peak measure: the high-water mark is set back to what is held now.
long peakStart()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS:");
}

void memoryCounters(benchmark::State& state, long before)
{
    state.counters["peak_mb"] = statusKb("VmHWM:") / 1024.0;
    state.counters["peak_over_start_mb"] = (statusKb("VmHWM:") - before) / 1024.0;
    state.counters["file_mb"] = land().made.bytes / 1048576.0;
}

// A map of the file as the program makes one, and a drawing of it at the
// given share of the full extent (centred), on the drawing workers.
struct LandMap {
    ComPtr<Map> map = kv::com::make<Map>();
    ComPtr<FeatureLayer> layer = kv::com::make<FeatureLayer>();
    LandMap()
    {
        registerCartoClasses();
        layer->openData(land().path);
        auto fill = kv::com::make<SimpleFillSymbol>();
        fill->setColor(0x8CB4D2);
        auto r = kv::com::make<SimpleRenderer>();
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get())));
        layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
        map->add(static_cast<IMapLayer*>(layer.get()));
    }
    void draw(QImage& picture, double share)
    {
        const double w = 360 * share, h = 160 * share;
        auto t = kv::com::make<DisplayTransformation>();
        t->setDeviceFrame(QRect(0, 0, picture.width(), picture.height()));
        t->setSpatialReference(map->spatialReference().get());
        t->setVisibleBounds({-w / 2, -h / 2, w / 2, h / 2});
        IDisplayTransformation* view = static_cast<IDisplayTransformation*>(t.get());
        BackgroundDrawing::Setup setup;
        setup.view = view;
        auto d = BackgroundDrawing::start(setup, mapDrawTasks(static_cast<IMap*>(map.get()), view));
        d->wait();
        picture.fill(Qt::white);
        d->compose(picture, Qt::white);
    }
};

// The baseline: GDAL opens the file and reads every feature with its shape.
void BM_GdalReadsTheFile(benchmark::State& state)
{
    ensureGdal();
    const long before = peakStart();
    for (auto _ : state) {
        GdalDatasetPtr ds = openGdalDataset(land().path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
        OGRLayer* layer = ds->GetLayer(0);
        int64_t n = 0;
        for (auto& f : *layer) n += f->GetGeometryRef() ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
    memoryCounters(state, before);
}

// The program: the class opened through the format table (the indexed copy
// written), and its first drawing of the full extent.
void BM_OpenAndFirstDrawing(benchmark::State& state)
{
    QImage picture(1600, 900, QImage::Format_ARGB32_Premultiplied);
    const long before = peakStart();
    for (auto _ : state) {
        LandMap m;
        m.draw(picture, 1.0);
    }
    memoryCounters(state, before);
}

// Ten drawings zooming in, on one open layer: what each drawing reads.
void BM_TenZoomsFromTheCopy(benchmark::State& state)
{
    QImage picture(1600, 900, QImage::Format_ARGB32_Premultiplied);
    LandMap m;
    m.draw(picture, 1.0);
    const long before = peakStart();
    for (auto _ : state) {
        double share = 1.0;
        for (int i = 0; i < 10; ++i, share *= 0.7) m.draw(picture, share);
    }
    memoryCounters(state, before);
    state.counters["rss_after_mb"] = statusKb("VmRSS:") / 1024.0;
}

}  // namespace

BENCHMARK(BM_GdalReadsTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndFirstDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenZoomsFromTheCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
