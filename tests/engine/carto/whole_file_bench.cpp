// A large GeoJSON (GDAL reads such files whole) as the program opens it and
// draws it, against GDAL's own read of the same file: the open writes an
// indexed copy once, the drawings (on workers, each through a copy of the
// class) read that copy. Memory is the process's peak (VmHWM) over the case,
// reset before it; and what stays resident once the layer is removed again.
// KV_BENCH_GEOJSON_MB sizes the generated file (default 24).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <string>
#include <thread>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/formats/gdal/GdalSupport.h"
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

// The resident memory once it stops falling (what a removed layer held goes
// back to the system on a thread of its own), looked at for 10 s at most.
long settledRssKb()
{
    long last = statusKb("VmRSS:");
    for (int still = 0, i = 0; still < 10 && i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long now = statusKb("VmRSS:");
        still = now < last ? 0 : still + 1;
        last = std::min(last, now);
    }
    return last;
}

// The layer added to a map (its copy written), drawn at the full extent and
// ten zooms, then removed with its map: rss_before_mb before it was added,
// rss_held_mb while drawn, rss_after_removal_mb once it is gone, kept_mb the
// difference after removal over before (what the layer failed to give back).
// A first layer added and removed before the measure loads what any layer
// loads once (drivers, fonts, the drawing threads).
void BM_MemoryAfterTheLayerIsRemoved(benchmark::State& state)
{
    QImage picture(1600, 900, QImage::Format_ARGB32_Premultiplied);
    {
        LandMap first;
        first.draw(picture, 1.0);
    }
    const long before = settledRssKb();
    long held = 0;
    for (auto _ : state) {
        LandMap m;
        double share = 1.0;
        for (int i = 0; i < 11; ++i, share *= 0.7) m.draw(picture, share);
        held = statusKb("VmRSS:");
    }
    const long after = settledRssKb();
    state.counters["rss_before_mb"] = before / 1024.0;
    state.counters["rss_held_mb"] = held / 1024.0;
    state.counters["rss_after_removal_mb"] = after / 1024.0;
    state.counters["kept_mb"] = (after - before) / 1024.0;

    state.counters["file_mb"] = land().made.bytes / 1048576.0;
}

}  // namespace

BENCHMARK(BM_GdalReadsTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndFirstDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenZoomsFromTheCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryAfterTheLayerIsRemoved)->Unit(benchmark::kMillisecond)->Iterations(1);
