// Buffer and Spatial Join as the tools run them (read, work on every usable
// core, write the output file), beside the same GEOS calls made directly on
// one thread over the same data read the same way (the engine's feature
// stream), writing nothing ("DirectGeos") or writing the buffers with their
// attributes into a new file of the same format ("DirectGeosWritten"):
// - buffer of the sample countries by 1 km and by a field (lifeExp as km),
//   and of a generated layer of wavy polygons (200,000 by default;
//   KV_BENCH_POLYGONS sets another number) by a fixed distance and by a field;
// - spatial join of generated points (1,000,000 by default; KV_BENCH_POINTS)
//   to the sample countries: the count of points in each country, beside two
//   one-thread loops (the countries prepared in a tree with the points
//   streamed past them, "CountDirectGeos"; and the points in a tree with each
//   country prepared and queried, "DirectGeos/0"); and the attributes of the country each
//   point falls in, beside the same loop writing what the tool writes (every
//   point with its own field, the country's identifier and its attributes)
//   to a shapefile through OGR's C API, a plain CreateFeature loop.
// The tools' cases also run on 4 threads and on one thread (second argument)
// for comparison. KV_BENCH_OUTPUT=shp makes the tools write shapefiles.
// tests/perf/join_against_geos.py runs the counting case on 4 threads and
// "CountDirectGeos" in fresh processes on the same cores, in interleaved
// rounds, and prints their medians and ratio.
#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <geos_c.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <variant>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/GeosBridge.h"
#include "tests/support/TestSupport.h"
#include "tools/BufferDistance.h"
#include "tools/BufferFeatures.h"
#include "tools/GeoFeatureWriter.h"
#include "tools/OrderedPipeline.h"
#include "tools/SpatialJoin.h"

using kv::com::ComPtr;

namespace {

int sizeFromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    int n = 0;
    if (text && std::from_chars(text, text + std::strlen(text), n).ec == std::errc() && n > 0) return n;
    return fallback;
}

// KV_BENCH_DIR when set (runs that must not share their files), else a fixed
// folder under the temporary one, so that the generated layers are made once.
QString benchFolder()
{
    const char* chosen = std::getenv("KV_BENCH_DIR");
    const QString folder = chosen && *chosen ? QString::fromLocal8Bit(chosen)
                                             : QDir::temp().filePath(QStringLiteral("kv-bench-geoprocessing-1"));
    QDir().mkpath(folder);
    return folder;
}

// Where a tool's case writes: a KVG file, or a shapefile when KV_BENCH_OUTPUT
// is "shp" (the format a peer writes too).
QString outputFile(const char* base)
{
    const char* kind = std::getenv("KV_BENCH_OUTPUT");
    const bool shp = kind && std::strcmp(kind, "shp") == 0;
    return benchFolder() + QLatin1Char('/') + QLatin1String(base) + (shp ? QStringLiteral(".shp") : QStringLiteral(".kvg"));
}

// Takes an output and its side files away before the next run: a dBase file
// left alone would look like another data set's.
void removeOutputSet(const QString& path)
{
    const QString base = path.left(path.size() - 4);
    for (const char* ending : {".kvg", ".shp", ".shx", ".dbf", ".prj", ".cpg"}) QFile::remove(base + QLatin1String(ending));
}

// Wavy rings of 32 vertices on a grid in metres, with "DIST" from 5 to 50.
const std::string& wavyPolygons()
{
    static const std::string path = [] {
        const int count = sizeFromEnvironment("KV_BENCH_POLYGONS", 200000);
        const std::string p = (benchFolder() + QStringLiteral("/wavy_%1.shp").arg(count)).toStdString();
        if (QFile::exists(QString::fromStdString(p))) return p;
        kv::engine::ensureGdal();
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::unique_ptr<GDALDataset> ds(driver->Create(p.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRSpatialReference sr;
        sr.SetWellKnownGeogCS("WGS84");
        sr.SetUTM(33, TRUE);
        OGRLayer* layer = ds->CreateLayer("wavy", &sr, wkbPolygon, nullptr);
        OGRFieldDefn dist("DIST", OFTReal);
        layer->CreateField(&dist);
        const int side = static_cast<int>(std::ceil(std::sqrt(count)));
        for (int i = 0; i < count; ++i) {
            const double cx = 500000 + (i % side) * 200.0, cy = 5000000 + (i / side) * 200.0;
            OGRLinearRing ring;
            for (int k = 0; k < 32; ++k) {
                const double a = 6.283185307179586 * (32 - k) / 32;
                const double r = 70 + 15 * std::sin(4 * a + i);
                ring.addPoint(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            ring.closeRings();
            OGRPolygon poly;
            poly.addRing(&ring);
            OGRFeature f(layer->GetLayerDefn());
            f.SetGeometry(&poly);
            f.SetField("DIST", 5.0 + (i % 10) * 5.0);
            layer->CreateFeature(&f);
        }
        return p;
    }();
    return path;
}

// Points scattered over the land latitudes, with a number "V".
const std::string& scatteredPoints()
{
    static const std::string path = [] {
        const int count = sizeFromEnvironment("KV_BENCH_POINTS", 1000000);
        const std::string p = (benchFolder() + QStringLiteral("/points_%1.shp").arg(count)).toStdString();
        if (QFile::exists(QString::fromStdString(p))) return p;
        kv::engine::ensureGdal();
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::unique_ptr<GDALDataset> ds(driver->Create(p.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRSpatialReference sr;
        sr.SetWellKnownGeogCS("WGS84");
        OGRLayer* layer = ds->CreateLayer("points", &sr, wkbPoint, nullptr);
        OGRFieldDefn v("V", OFTInteger);
        layer->CreateField(&v);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> lon(-180, 180), lat(-56, 80);
        for (int i = 0; i < count; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            OGRPoint pt(lon(rng), lat(rng));
            f.SetGeometry(&pt);
            f.SetField("V", i % 100);
            layer->CreateFeature(&f);
        }
        return p;
    }();
    return path;
}

std::string countries() { return kv::test::samplePath("world.shp"); }

// Every feature's shape as GEOS reads it, through the engine's stream.
template <class Each>
void streamShapes(IFeatureClass* fc, Each&& each)
{
    ComPtr<IFeatureCursor> cursor = fc->search(nullptr);
    auto stream = cursor.query<IFeatureStream>();
    kv::engine::GeometryBuffer shape;
    while (IFeature* f = stream->nextShape(shape)) each(f, shape);
}

struct BufferCase {
    const char* name;
    bool generated;
    bool byField;
};
const BufferCase kBufferCases[] = {
    {"countries by 1 km", false, false},
    {"countries by lifeExp km", false, true},
    {"wavy polygons by 20 m", true, false},
    {"wavy polygons by DIST m", true, true},
};

void BM_BufferTool(benchmark::State& state)
{
    const BufferCase& c = kBufferCases[state.range(0)];
    state.SetLabel(c.name);
    auto input = kv::engine::openFeatureClass(c.generated ? wavyPolygons() : countries());
    kv::tools::BufferRequest r;
    r.input = input.get();
    r.outputPath = outputFile("buffered");
    r.unitCode = c.generated ? 4 : 5;  // metres, kilometres
    r.distance = c.generated ? 20 : 1;
    r.fieldIndex = c.byField ? input->fields()->find(c.generated ? "DIST" : "lifeExp") : -1;
    r.quadrant = 5;
    r.threads = static_cast<int>(state.range(1));
    int written = 0;
    for (auto _ : state) {
        removeOutputSet(r.outputPath);
        const auto outcome = kv::tools::BufferFeatures(r, {}, nullptr);
        if (outcome.result != kv::tools::BufferOutcome::Written) state.SkipWithError(outcome.message.toUtf8().constData());
        written = outcome.featuresWritten;
    }
    state.counters["features"] = written;
    state.counters["threads"] = r.threads > 0 ? r.threads : kv::tools::UsableCores();
}

// A buffer case's input and each feature's distance in map units, as the tool takes them.
struct DirectBuffer {
    ComPtr<IFeatureClass> input;
    int field;
    bool geographic;
    int unit;
    double fixed;
    explicit DirectBuffer(const BufferCase& c)
        : input(kv::engine::openFeatureClass(c.generated ? wavyPolygons() : countries())),
          field(c.byField ? input->fields()->find(c.generated ? "DIST" : "lifeExp") : -1),
          geographic(!c.generated),
          unit(c.generated ? 4 : 5),
          fixed(kv::tools::BufferDistanceInMapUnits(c.generated ? 20 : 1, unit, geographic))
    {
    }
    double distance(IFeature* f) const
    {
        return field >= 0
                   ? kv::tools::BufferDistanceInMapUnits(kv::tools::DistanceOfValue(f->value(field)), unit, geographic)
                   : fixed;
    }
};

void BM_BufferDirectGeos(benchmark::State& state)
{
    const BufferCase& c = kBufferCases[state.range(0)];
    state.SetLabel(c.name);
    const DirectBuffer direct(c);
    int made = 0;
    for (auto _ : state) {
        made = 0;
        GEOSContextHandle_t h = kv::engine::geos::context();
        streamShapes(direct.input.get(), [&](IFeature* f, const kv::engine::GeometryBuffer& shape) {
            const double d = direct.distance(f);
            auto g = kv::engine::geos::toGeos(shape);
            GEOSGeometry* b = GEOSBuffer_r(h, g.get(), d, 5);
            made += b != nullptr;
            GEOSGeom_destroy_r(h, b);
        });
    }
    state.counters["features"] = made;
}

// The same GEOS calls, their results written as the tool writes its own: every
// attribute of the feature beside its buffer, into a new .kvg file.
void BM_BufferDirectGeosWritten(benchmark::State& state)
{
    const BufferCase& c = kBufferCases[state.range(0)];
    state.SetLabel(c.name);
    const DirectBuffer direct(c);
    IFeatureClass* input = direct.input.get();
    const QString path = benchFolder() + QStringLiteral("/buffered_direct.kvg");
    ComPtr<ISpatialReference> sr;
    if (auto ds = kv::com::query<IVovDataset>(input)) sr = ds->spatialReference();
    const int32_t fields = input->fields()->count();
    int made = 0;
    for (auto _ : state) {
        made = 0;
        removeOutputSet(path);
        kv::tools::GeoFeatureWriter writer(path);
        QString reason;
        if (!writer.open(input, kGeometryPolygon, false, input->fields().get(), sr.get(), &reason))
            state.SkipWithError(reason.toUtf8().constData());
        std::vector<kv::engine::FieldValue> row(static_cast<size_t>(fields));
        kv::engine::GeometryBuffer out;
        GEOSContextHandle_t h = kv::engine::geos::context();
        streamShapes(input, [&](IFeature* f, const kv::engine::GeometryBuffer& shape) {
            // As the tool: a negative distance skips the polygon, 0 copies it.
            const double d = direct.distance(f);
            if (d < 0) return;
            if (d > 0) {
                auto g = kv::engine::geos::toGeos(shape);
                kv::engine::geos::GeomPtr b(GEOSBuffer_r(h, g.get(), d, 5));
                if (!b || !kv::engine::geos::fromGeos(b.get(), out) || out.isEmpty()) return;
            }
            for (int32_t i = 0; i < fields; ++i) row[static_cast<size_t>(i)] = f->value(i);
            writer.write(d > 0 ? out : shape, row);
            ++made;
        });
        if (!writer.finish(&reason)) state.SkipWithError(reason.toUtf8().constData());
    }
    state.counters["features"] = made;
}

// The countries (cases 0, 1) are small: timed over repeated runs; the generated
// layer (cases 2, 3) once.
BENCHMARK(BM_BufferTool)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BufferDirectGeos)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BufferTool)->Args({2, 0})->Args({3, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BufferDirectGeos)->Args({2, 0})->Args({3, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BufferDirectGeosWritten)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BufferDirectGeosWritten)->Args({2, 0})->Args({3, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BufferTool)->Args({2, 1})->Args({3, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// How long a cancelled Buffer takes to stop: cancelled 200 ms into a run over
// the generated layer (0), or into one feature of 400,000 vertices (1); the
// time runs from the cancel until the run has returned and removed its output.
void BM_BufferStop(benchmark::State& state)
{
    const bool huge = state.range(0) == 1;
    state.SetLabel(huge ? "one huge feature" : "many features");
    std::string input = wavyPolygons();
    if (huge) {
        input = (benchFolder() + QStringLiteral("/huge.shp")).toStdString();
        if (!QFile::exists(QString::fromStdString(input))) {
            kv::engine::ensureGdal();
            auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
            std::unique_ptr<GDALDataset> ds(driver->Create(input.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            OGRLayer* layer = ds->CreateLayer("huge", nullptr, wkbLineString, nullptr);
            OGRLineString line;
            for (int i = 0; i < 400000; ++i) line.addPoint(i * 0.01, std::sin(i * 0.37) * 5);
            OGRFeature f(layer->GetLayerDefn());
            f.SetGeometry(&line);
            layer->CreateFeature(&f);
        }
    }
    auto fc = kv::engine::openFeatureClass(input);
    kv::tools::BufferRequest r;
    r.input = fc.get();
    r.outputPath = benchFolder() + QStringLiteral("/stopped.kvg");
    r.distance = huge ? 1.0 : 20;
    r.quadrant = 30;
    double worst = 0;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread run([&] { kv::tools::BufferFeatures(r, {}, &cancel); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
        run.join();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cancelledAt).count();
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
    }
    state.counters["worst_stop_ms"] = worst;
}
BENCHMARK(BM_BufferStop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// 0: the count of points in each country; 1: the country each point falls in.
void BM_SpatialJoinTool(benchmark::State& state)
{
    const bool counting = state.range(0) == 0;
    state.SetLabel(counting ? "count of points in each country" : "country of each point");
    auto points = kv::engine::openFeatureClass(scatteredPoints());
    auto world = kv::engine::openFeatureClass(countries());
    kv::tools::SpatialJoinRequest r;
    r.source = counting ? world.get() : points.get();
    r.join = counting ? points.get() : world.get();
    r.relation = counting ? kv::tools::JoinRelation::Contains : kv::tools::JoinRelation::Inside;
    r.statistics = counting ? kv::tools::kJoinSum : 0;
    r.outputPath = outputFile("joined");
    r.threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        removeOutputSet(r.outputPath);
        const auto outcome = kv::tools::RunSpatialJoin(r, {}, nullptr);
        if (outcome.result != kv::tools::SpatialJoinOutcome::Written)
            state.SkipWithError(outcome.message.toUtf8().constData());
    }
    state.counters["threads"] = r.threads > 0 ? r.threads : kv::tools::UsableCores();
}

// The output of the first-container page as OGR writes it: the point, its "V",
// "FID_1" and the country's fields as world.shp holds them, in the code page
// the tool's attribute file uses. Countries are read once per run, as the tool
// reads its join side.
class JoinedShapefile {
public:
    JoinedShapefile(const std::string& path, const std::string& countriesPath, OGRSpatialReferenceH sr)
    {
        for (const char* ending : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            std::string old = path.substr(0, path.size() - 4) + ending;
            VSIUnlink(old.c_str());
        }
        countries_ = GDALOpenEx(countriesPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(countries_, 0);
        OGRFeatureDefnH fromDefn = OGR_L_GetLayerDefn(from);
        out_ = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        char** options = CSLSetNameValue(nullptr, "ENCODING", "ISO-8859-1");
        layer_ = GDALDatasetCreateLayer(out_, "joined_geos", sr, wkbPoint, options);
        CSLDestroy(options);
        OGRFieldDefnH v = OGR_Fld_Create("V", OFTInteger);
        OGR_Fld_SetWidth(v, 9);
        OGR_L_CreateField(layer_, v, TRUE);
        OGR_Fld_Destroy(v);
        OGRFieldDefnH fid = OGR_Fld_Create("FID_1", OFTInteger);
        OGR_Fld_SetWidth(fid, 9);
        OGR_L_CreateField(layer_, fid, TRUE);
        OGR_Fld_Destroy(fid);
        for (int i = 0; i < OGR_FD_GetFieldCount(fromDefn); ++i) {
            OGRFieldDefnH d = OGR_FD_GetFieldDefn(fromDefn, i);
            types_.push_back(OGR_Fld_GetType(d));
            OGR_L_CreateField(layer_, d, TRUE);
        }
        OGR_L_ResetReading(from);
        while (OGRFeatureH f = OGR_L_GetNextFeature(from)) rows_.push_back(f);
        defn_ = OGR_L_GetLayerDefn(layer_);
    }
    ~JoinedShapefile()
    {
        for (OGRFeatureH f : rows_) OGR_F_Destroy(f);
        GDALClose(out_);
        GDALClose(countries_);
    }
    // country < 0: the point lies in none.
    void write(double x, double y, int v, int64_t country)
    {
        OGRFeatureH f = OGR_F_Create(defn_);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, y);
        OGR_F_SetGeometryDirectly(f, point);
        OGR_F_SetFieldInteger(f, 0, v);
        if (country >= 0) {
            OGRFeatureH row = rows_[size_t(country)];
            OGR_F_SetFieldInteger64(f, 1, OGR_F_GetFID(row));
            for (size_t i = 0; i < types_.size(); ++i) {
                const int from = static_cast<int>(i), to = from + 2;
                if (!OGR_F_IsFieldSetAndNotNull(row, from)) continue;
                if (types_[i] == OFTReal) OGR_F_SetFieldDouble(f, to, OGR_F_GetFieldAsDouble(row, from));
                else if (types_[i] == OFTInteger || types_[i] == OFTInteger64)
                    OGR_F_SetFieldInteger64(f, to, OGR_F_GetFieldAsInteger64(row, from));
                else
                    OGR_F_SetFieldString(f, to, OGR_F_GetFieldAsString(row, from));
            }
        }
        if (OGR_L_CreateFeature(layer_, f) != OGRERR_NONE) failed_ = true;
        OGR_F_Destroy(f);
    }
    bool failed() const { return failed_; }

private:
    GDALDatasetH countries_ = nullptr;
    GDALDatasetH out_ = nullptr;
    OGRLayerH layer_ = nullptr;
    OGRFeatureDefnH defn_ = nullptr;
    std::vector<OGRFieldType> types_;
    std::vector<OGRFeatureH> rows_;
    bool failed_ = false;
};

void BM_SpatialJoinDirectGeos(benchmark::State& state)
{
    const bool counting = state.range(0) == 0;
    state.SetLabel(counting ? "count of points in each country" : "country of each point");
    auto points = kv::engine::openFeatureClass(scatteredPoints());
    auto world = kv::engine::openFeatureClass(countries());
    const int pointValue = points->fields()->find("V");
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRSetWellKnownGeogCS(wgs84, "WGS84");
    int64_t matches = 0;
    int64_t written = 0;
    for (auto _ : state) {
        std::unique_ptr<JoinedShapefile> output;
        if (!counting)
            output = std::make_unique<JoinedShapefile>(
                (benchFolder() + QStringLiteral("/joined_geos.shp")).toStdString(), countries(), wgs84);
        written = 0;
        GEOSContextHandle_t h = kv::engine::geos::context();
        // The tree over the join side, the other side walked.
        std::vector<GEOSGeometry*> tree_items;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        streamShapes(counting ? points.get() : world.get(), [&](IFeature*, const kv::engine::GeometryBuffer& shape) {
            tree_items.push_back(kv::engine::geos::toGeos(shape).release());
        });
        // Items carry their position, so a country's prepared shape is found directly.
        std::vector<size_t> positions(tree_items.size());
        for (size_t i = 0; i < tree_items.size(); ++i) {
            positions[i] = i;
            if (tree_items[i]) GEOSSTRtree_insert_r(h, tree, tree_items[i], &positions[i]);
        }
        matches = 0;
        std::vector<const GEOSPreparedGeometry*> preparedCountries;
        if (!counting)
            for (GEOSGeometry* g : tree_items) preparedCountries.push_back(g ? GEOSPrepare_r(h, g) : nullptr);
        streamShapes(counting ? world.get() : points.get(), [&](IFeature* f, const kv::engine::GeometryBuffer& shape) {
            auto g = kv::engine::geos::toGeos(shape);
            if (!g) return;
            int64_t country = -1;
            std::vector<void*> candidates;
            GEOSSTRtree_query_r(
                h, tree, g.get(), [](void* item, void* data) { static_cast<std::vector<void*>*>(data)->push_back(item); },
                &candidates);
            if (counting) {
                const GEOSPreparedGeometry* p = GEOSPrepare_r(h, g.get());
                for (void* c : candidates)
                    matches += GEOSPreparedContains_r(h, p, tree_items[*static_cast<size_t*>(c)]) == 1;
                GEOSPreparedGeom_destroy_r(h, p);
            } else {
                // The first container in the class's order, as the tool picks it.
                std::sort(candidates.begin(), candidates.end(), [](void* a, void* b) {
                    return *static_cast<size_t*>(a) < *static_cast<size_t*>(b);
                });
                for (void* c : candidates) {
                    const size_t k = *static_cast<size_t*>(c);
                    if (GEOSPreparedContains_r(h, preparedCountries[k], g.get()) == 1) {
                        ++matches;
                        country = static_cast<int64_t>(k);
                        break;
                    }
                }
                double x = 0, y = 0;
                GEOSGeomGetX_r(h, g.get(), &x);
                GEOSGeomGetY_r(h, g.get(), &y);
                const kv::engine::FieldValue value = pointValue >= 0 ? f->value(pointValue) : kv::engine::FieldValue();
                const auto* v = std::get_if<int64_t>(&value);
                output->write(x, y, v ? static_cast<int>(*v) : 0, country);
                ++written;
            }
        });
        if (output && output->failed()) state.SkipWithError("The baseline's shapefile could not be written");
        output.reset();  // closes the files: their last blocks are part of the work
        for (const GEOSPreparedGeometry* p : preparedCountries)
            if (p) GEOSPreparedGeom_destroy_r(h, p);
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* g : tree_items)
            if (g) GEOSGeom_destroy_r(h, g);
    }
    OSRDestroySpatialReference(wgs84);
    state.counters["matches"] = static_cast<double>(matches);
    if (!counting) state.counters["written"] = static_cast<double>(written);
}

// The count of points in each country with the sum of their "V", as the tool
// makes it, on one thread the plain way: the countries prepared once in an
// envelope tree, the points read through the engine's stream and each tested
// against the countries whose boxes hold it. Nothing is written (the tool
// writes one row per country besides).
void BM_SpatialJoinCountDirectGeos(benchmark::State& state)
{
    state.SetLabel("count of points in each country, countries prepared, points streamed");
    auto points = kv::engine::openFeatureClass(scatteredPoints());
    auto world = kv::engine::openFeatureClass(countries());
    const int pointValue = points->fields()->find("V");
    int64_t matches = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = kv::engine::geos::context();
        std::vector<kv::engine::geos::GeomPtr> shapes;
        streamShapes(world.get(), [&](IFeature*, const kv::engine::GeometryBuffer& shape) {
            shapes.push_back(kv::engine::geos::toGeos(shape));
        });
        std::vector<const GEOSPreparedGeometry*> prepared(shapes.size(), nullptr);
        std::vector<size_t> positions(shapes.size());
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (size_t i = 0; i < shapes.size(); ++i) {
            positions[i] = i;
            if (!shapes[i]) continue;
            prepared[i] = GEOSPrepare_r(h, shapes[i].get());
            GEOSSTRtree_insert_r(h, tree, shapes[i].get(), &positions[i]);
        }
        std::vector<int64_t> counts(shapes.size(), 0);
        std::vector<double> sums(shapes.size(), 0);
        std::vector<void*> candidates;
        streamShapes(points.get(), [&](IFeature* f, const kv::engine::GeometryBuffer& shape) {
            auto g = kv::engine::geos::toGeos(shape);
            if (!g) return;
            candidates.clear();
            GEOSSTRtree_query_r(
                h, tree, g.get(), [](void* item, void* data) { static_cast<std::vector<void*>*>(data)->push_back(item); },
                &candidates);
            if (candidates.empty()) return;
            const kv::engine::FieldValue value = pointValue >= 0 ? f->value(pointValue) : kv::engine::FieldValue();
            const auto* v = std::get_if<int64_t>(&value);
            for (void* c : candidates) {
                const size_t k = *static_cast<size_t*>(c);
                if (GEOSPreparedContains_r(h, prepared[k], g.get()) == 1) {
                    ++counts[k];
                    sums[k] += v ? double(*v) : 0.0;
                }
            }
        });
        matches = 0;
        for (int64_t c : counts) matches += c;
        benchmark::DoNotOptimize(sums.data());
        GEOSSTRtree_destroy_r(h, tree);
        for (const GEOSPreparedGeometry* p : prepared)
            if (p) GEOSPreparedGeom_destroy_r(h, p);
    }
    state.counters["matches"] = static_cast<double>(matches);
}

// Arguments of the tool's cases: the case, then the threads (0: every usable core).
BENCHMARK(BM_SpatialJoinTool)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SpatialJoinTool)->Args({0, 4})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SpatialJoinCountDirectGeos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SpatialJoinDirectGeos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SpatialJoinTool)->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
