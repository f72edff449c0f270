// The keys of a 1,000,000-row GeoPackage read as a row set beside a plain
// OGR loop reading every identifier (fields and shapes skipped there too),
// and one 40-row page fetched by its keys beside OGR fetching the same 40
// identifiers one by one. The rows are the sample cities, repeated.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <ogrsf_frmts.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IRowSet.h"
#include "engine/data/SpatialFilter.h"

using namespace kv::engine;

namespace {

constexpr int kRows = 1000000;
constexpr int kPage = 40;

// Writes the test table once: the sample's fields plus COPY, filled by going round the cities
// until there are kRows rows.
struct Data {
    QTemporaryDir dir;
    std::string path;

    Data()
    {
        ensureGdal();
        path = dir.filePath("cities.gpkg").toStdString();
        // The sample is looked up under the folder named by KESTRAVA_DATA; if it can't be opened
        // the run aborts.
        const char* root = std::getenv("KESTRAVA_DATA");
        const std::string sample = std::string(root ? root : "") + "/samples/naturalearth_cities.shp";
        GDALDatasetUniquePtr src(GDALDataset::Open(sample.c_str(), GDAL_OF_VECTOR));
        if (!src) std::abort();
        OGRLayer* in = src->GetLayer(0);
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
        GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* out = ds->CreateLayer("cities", in->GetSpatialRef(), wkbPoint, nullptr);
        for (int i = 0; i < in->GetLayerDefn()->GetFieldCount(); ++i)
            if (out->CreateField(in->GetLayerDefn()->GetFieldDefn(i)) != OGRERR_NONE) std::abort();
        OGRFieldDefn copyNo("COPY", OFTInteger);
        if (out->CreateField(&copyNo) != OGRERR_NONE) std::abort();
        // The cities are held in memory so the insert loop doesn't read the shapefile again for
        // each round. These are owned pointers, freed at the end of the constructor while src is
        // still open.
        std::vector<OGRFeature*> cities;
        in->ResetReading();
        while (OGRFeature* f = in->GetNextFeature()) cities.push_back(f);
        if (out->StartTransaction() != OGRERR_NONE) std::abort();
        OGRFeature f(out->GetLayerDefn());
        const int copyField = out->GetLayerDefn()->GetFieldIndex("COPY");
        for (int i = 0; i < kRows; ++i) {
            const OGRFeature* city = cities[size_t(i) % cities.size()];
            // Fields are matched by name, and TRUE lets the copy go on when some don't fit the
            // target.
            f.SetFrom(city, TRUE);
            // With a null id GeoPackage numbers the rows itself, from 1 upwards in insert order.
            // The page benchmarks rely on that unbroken run of keys.
            f.SetFID(OGRNullFID);
            // Tells the repeats apart: with 200 cities, row 450 would be city 50 with COPY 2.
            f.SetField(copyField, i / int(cities.size()));
            if (out->CreateFeature(&f) != OGRERR_NONE) std::abort();
        }
        if (out->CommitTransaction() != OGRERR_NONE) std::abort();
        for (auto* c : cities) OGRFeature::DestroyFeature(c);
    }
};

Data& data()
{
    static Data d;
    return d;
}

// Page starts spread over the table.
int64_t pageStart(int64_t iteration) { return 1 + (iteration * 7919 * kPage) % (kRows - kPage); }

// Opening the class is left out of the timing; an iteration makes a new row set and asks for its
// count, so the keys must be known by then.
void BM_RowSetKeys(benchmark::State& state)
{
    auto fc = openFeatureClass(data().path, "cities");
    auto rows = fc.query<IFeatureClass2>();
    int32_t n = 0;
    for (auto _ : state) {
        auto set = rows->rowSet();
        n = set->count();
        benchmark::DoNotOptimize(set.get());
    }
    // Checked after the loop, so a short read shows as an error instead of a good time.
    if (n != kRows) state.SkipWithError("wrong row count");
}

void BM_OgrFidLoop(benchmark::State& state)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(data().path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    CPLStringList ignored;
    for (int i = 0; i < layer->GetLayerDefn()->GetFieldCount(); ++i)
        ignored.AddString(layer->GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
    // OGR's reserved name for the geometry, which leaves little but the identifier to be read.
    ignored.AddString("OGR_GEOMETRY");
    layer->SetIgnoredFields(const_cast<const char**>(ignored.List()));
    std::vector<int32_t> keys;
    for (auto _ : state) {
        // clear() keeps the capacity, so later passes reuse the first pass's memory.
        keys.clear();
        keys.reserve(size_t(layer->GetFeatureCount()));
        // The previous pass left the layer at its end; without the reset a second pass would find
        // no rows and the count check would fail.
        layer->ResetReading();
        while (OGRFeature* f = layer->GetNextFeature()) {
            keys.push_back(int32_t(f->GetFID()));
            OGRFeature::DestroyFeature(f);
        }
        benchmark::DoNotOptimize(keys.data());
    }
    if (keys.size() != size_t(kRows)) state.SkipWithError("wrong row count");
}

// Fetches one page in a single search by keys. Building the filter is timed too, since a caller
// needs a new one for each page.
void BM_PageByKeys(benchmark::State& state)
{
    auto fc = openFeatureClass(data().path, "cities");
    const int32_t name = fc->fields()->find("name");
    int64_t it = 0;
    for (auto _ : state) {
        auto filter = kv::com::make<SpatialFilter>();
        // Starts run 1, 316761, 633521, 950281, then wrap to 267081. The largest possible start is
        // 999960, whose last key 999999 still exists, so a full page is expected. BM_OgrPageByFids
        // walks the same sequence.
        const int64_t first = pageStart(it++);
        for (int k = 0; k < kPage; ++k) filter->addId(int32_t(first + k));
        auto cursor = fc->search(static_cast<IFeatureFilter*>(filter.get()));
        int n = 0;
        while (auto f = cursor->next()) {
            benchmark::DoNotOptimize(f->value(name));
            ++n;
        }
        if (n != kPage) state.SkipWithError("page incomplete");
    }
}

void BM_OgrPageByFids(benchmark::State& state)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(data().path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    const int name = layer->GetLayerDefn()->GetFieldIndex("name");
    int64_t it = 0;
    for (auto _ : state) {
        const int64_t first = pageStart(it++);
        int n = 0;
        for (int k = 0; k < kPage; ++k) {
            // A lookup by id returns a feature the caller must destroy, or null when there is no
            // such row; a null leaves n short and the page is reported incomplete.
            OGRFeature* f = layer->GetFeature(first + k);
            if (!f) continue;
            benchmark::DoNotOptimize(f->GetFieldAsString(name));
            OGRFeature::DestroyFeature(f);
            ++n;
        }
        if (n != kPage) state.SkipWithError("page incomplete");
    }
}

}  // namespace

BENCHMARK(BM_RowSetKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OgrFidLoop)->Unit(benchmark::kMillisecond);
// A page is 40 rows against a million for the key scans, hence the finer unit.
BENCHMARK(BM_PageByKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OgrPageByFids)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
