// Reading speed of the engine's cursors beside GDAL's own loop over the same
// files: 1M generated points, 50k generated polygons of 33 vertices, and a
// where-clause scan over the 1M rows.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <ogrsf_frmts.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/ogr/OgrCursor.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/SpatialFilter.h"

using namespace kv::engine;

namespace {

// Holds the two generated files for the life of the process. The folder is a QTemporaryDir, so the
// GeoPackages go when this object is destroyed, and the paths are of no use after that.
struct Data {
    QTemporaryDir dir;
    std::string points, polygons;

    Data()
    {
        ensureGdal();
        points = dir.filePath("points.gpkg").toStdString();
        polygons = dir.filePath("polygons.gpkg").toStdString();
        make(points, 1000000, false);
        make(polygons, 50000, true);
    }

    // Writes n rows into a new layer and aborts when a write step reports an error, so timings
    // aren't taken on a half-filled file. Dataset and layer are closed when ds leaves scope, after
    // the commit.
    static void make(const std::string& path, int n, bool polygons)
    {
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
        GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("data", nullptr, polygons ? wkbPolygon : wkbPoint, nullptr);
        OGRFieldDefn code("CODE", OFTInteger), name("NAME", OFTString);
        if (layer->CreateField(&code) != OGRERR_NONE) std::abort();
        if (layer->CreateField(&name) != OGRERR_NONE) std::abort();
        // One transaction spans the inserts; without it SQLite would commit row by row and the
        // setup would take far longer.
        if (layer->StartTransaction() != OGRERR_NONE) std::abort();
        OGRFeature f(layer->GetLayerDefn());
        for (int i = 0; i < n; ++i) {
            // Positions form a grid 0.36 degrees apart, 1000 to a row: i = 1001 gives x = -179.64,
            // y = -89.64. After 500 rows y starts again, so the 1M points use 500,000 places
            // twice.
            const double x = (i % 1000) * 0.36 - 180, y = (i / 1000 % 500) * 0.36 - 90;
            // CreateFeature writes the new id back into f. Clearing it makes the next insert a new
            // row rather than one under the id just used.
            f.SetFID(OGRNullFID);
            f.SetField(0, i % 100);
            f.SetField(1, i % 2 ? "odd" : "even");
            if (polygons) {
                OGRLinearRing ring;
                for (int k = 0; k <= 32; ++k) {
                    // The modulus takes k = 32 back to angle 0, so the 33rd vertex equals the
                    // first exactly and the ring is closed. A radius of 0.1 keeps neighbours 0.36
                    // apart from touching.
                    const double a = (k % 32) * 2 * M_PI / 32;
                    ring.addPoint(x + 0.1 * std::cos(a), y + 0.1 * std::sin(a));
                }
                OGRPolygon p;
                p.addRing(&ring);
                // SetGeometry copies p, just as addRing copied the ring, so both may live on the
                // stack.
                f.SetGeometry(&p);
            } else {
                OGRPoint p(x, y);
                f.SetGeometry(&p);
            }
            if (layer->CreateFeature(&f) != OGRERR_NONE) std::abort();
        }
        if (layer->CommitTransaction() != OGRERR_NONE) std::abort();
    }
};

// Builds the files on the first call. The benchmarks call it while passing arguments, before the
// timed loop starts, so generation isn't measured.
Data& data()
{
    static Data d;
    return d;
}

// Opening the file and setting the filter are timed along with the reading, as they are in
// engineLoop; keep the two alike or the comparison loses its meaning.
void gdalLoop(benchmark::State& state, const std::string& path, const char* where)
{
    int64_t n = 0;
    for (auto _ : state) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
        OGRLayer* layer = ds->GetLayer(0);
        if (where) (void)layer->SetAttributeFilter(where);
        OGRLayerH h = OGRLayer::ToHandle(layer);
        n = 0;
        while (OGRFeatureH f = OGR_L_GetNextFeature(h)) {
            benchmark::DoNotOptimize(OGR_F_GetGeometryRef(f));
            OGR_F_Destroy(f);
            ++n;
        }
    }
    // n holds the rows of the last pass, so it is multiplied by the passes: 50,000 rows in 4
    // iterations count as 200,000 over the measured time.
    state.counters["features/s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void engineLoop(benchmark::State& state, const std::string& path, const char* where)
{
    int64_t n = 0;
    for (auto _ : state) {
        auto fc = openFeatureClass(path);
        kv::com::ComPtr<SpatialFilter> filter;
        if (where) {
            filter = kv::com::make<SpatialFilter>();
            filter->setWhereClause(where);
        }
        // With no where-clause the filter pointer is null and the search runs over the whole
        // table.
        auto cursor = fc->search(filter.get());
        n = 0;
        while (auto f = cursor->next()) {
            benchmark::DoNotOptimize(f.get());
            ++n;
        }
    }
    state.counters["features/s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_GdalPoints(benchmark::State& s) { gdalLoop(s, data().points, nullptr); }
void BM_EnginePoints(benchmark::State& s) { engineLoop(s, data().points, nullptr); }
void BM_GdalPolygons(benchmark::State& s) { gdalLoop(s, data().polygons, nullptr); }
void BM_EnginePolygons(benchmark::State& s) { engineLoop(s, data().polygons, nullptr); }
// CODE is i % 100 and so has the parity of i; the odd codes below 10 are 1, 3, 5, 7 and 9, which
// gives 50,000 of the 1M rows. The engine's clause below states the same condition with field
// names in brackets.
void BM_GdalWhere(benchmark::State& s) { gdalLoop(s, data().points, "\"CODE\" < 10 AND \"NAME\" = 'odd'"); }
void BM_EngineWhere(benchmark::State& s) { engineLoop(s, data().points, "[CODE] < 10 AND [NAME] = 'odd'"); }

}  // namespace

BENCHMARK(BM_GdalPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalPolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWhere)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
