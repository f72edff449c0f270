// Dissolve, clip and intersect against the same GEOS calls made directly on
// the same data read the same way (the engine's cursor and its well-known
// binary). The baselines run on one thread; the plain ones write nothing,
// the "Written" ones write their results the way the tools write theirs:
// the same attributes (the dissolve field; the input's fields; both layers'
// fields) through the format table into a new shapefile, which the engine
// makes durable with fsync (on a busy disk that alone costs about 100 ms a file). Data: the sample countries ($KESTRAVA_DATA) and a
// generated layer of KV_BENCH_POLYGONS (default 200000) twelve-sided polygons
// on a grid, each overlapping its neighbours, in 100 groups. KV_BENCH_DIR
// keeps the generated layers in that folder (tests/perf/peer_overlay.py).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gdal_priv.h>
#include <geos_c.h>
#include <map>
#include <ogrsf_frmts.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "tools/ClipFeatures.h"
#include "tools/DissolveFeatures.h"
#include "tools/GeoFeatureWriter.h"
#include "tools/OverlayFeatures.h"

using kv::com::ComPtr;
using namespace kv::tools;

namespace {

// Paths of the input layers, filled once by data() and then only read. The output files of the
// tool and written runs go into dir as well.
struct Data {
    // It lives in data()'s static object, so the folder and the layers in it last for the whole
    // run and are deleted at program exit. It is created even when KV_BENCH_DIR is set, and then
    // stays empty.
    QTemporaryDir temporary;
    QDir dir;  // KV_BENCH_DIR when set (kept, for comparing with other programs), else a temporary folder
    std::string countries;
    std::string generated;      // the polygons, field GROUP
    // Its GROUP value is the index of the grid polygon it was derived from, so unlike in the main
    // layer it is different for each feature.
    std::string generatedOver;  // a quarter as many, shifted: the intersect partner
    std::string clipper;        // a few large polygons: the clip layer
    std::string countryGrid;    // 10-degree cells over the world
    std::string countryClip;    // two boxes
};

// Makes a polygon shapefile with one integer field, one feature for each pair of WKT and GROUP
// value. GDAL's drivers have to be registered before the lookup by name, which is why data() calls
// ensureGdal() first.
void writeLayer(const std::string& path, const std::vector<std::pair<std::string, int>>& rows)
{
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Deleting the dataset closes it and flushes what is pending, so the shapefile is complete
    // only once this function returns.
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("g", nullptr, wkbPolygon, nullptr);
    OGRFieldDefn group("GROUP", OFTInteger);
    layer->CreateField(&group);
    (void)layer->StartTransaction();
    for (const auto& [wkt, g] : rows) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* geometry = nullptr;
        OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &geometry);
        // The feature takes ownership of the geometry, so it must not be destroyed here as well;
        // the feature frees it at the end of each pass.
        f.SetGeometryDirectly(geometry);
        f.SetField(0, g);
        (void)layer->CreateFeature(&f);
    }
    (void)layer->CommitTransaction();
}

// Numbers in WKT whatever the process locale.
std::string num(double v) { return QString::number(v, 'g', 17).toStdString(); }

// WKT of a regular polygon with its first corner at angle 0, running counter-clockwise. With 4
// sides, radius 1 and centre 0 0 the corners lie at 0, 90, 180 and 270 degrees, and a fifth point
// repeats the first.
std::string polygon(double cx, double cy, double r, int sides)
{
    std::string s = "POLYGON((";
    for (int k = 0; k <= sides; ++k) {
        // The remainder turns the last step back into angle 0, so the closing point has exactly
        // the digits of the first. Using 2 pi instead would give a sine slightly off zero and a
        // ring that is not closed.
        const double a = 2 * M_PI * (k % sides) / sides;
        s += num(cx + r * std::cos(a)) + " " + num(cy + r * std::sin(a));
        s += k < sides ? "," : "))";
    }
    return s;
}

// Builds the layers on the first call and returns the same object on every later one, so all
// benchmarks work on the same files whichever of them runs first.
Data& data()
{
    static Data d = [] {
        Data made;
        kv::engine::ensureGdal();
        const char* env = std::getenv("KESTRAVA_DATA");
        // A std::string may not be built from a null pointer, hence the empty text when the
        // variable is unset; the path then starts at /samples.
        made.countries = std::string(env ? env : "") + "/samples/world.shp";
        const char* count = std::getenv("KV_BENCH_POLYGONS");
        const int n = count ? std::atoi(count) : 200000;
        const int columns = 500;
        const char* keep = std::getenv("KV_BENCH_DIR");
        made.dir = QDir(keep ? QString::fromLocal8Bit(keep) : made.temporary.path());
        made.dir.mkpath(QStringLiteral("."));
        const std::string dir = made.dir.absolutePath().toStdString();
        std::vector<std::pair<std::string, int>> rows, over, clip, grid, boxes;
        for (int i = 0; i < n; ++i) {
            // Polygon i sits at column c and row r of a grid with spacing 1. With radius 0.6 it
            // overlaps its neighbours left, right, above and below (1.2 is more than 1) but not
            // the diagonal ones, which are about 1.41 away.
            const int c = i % columns, r = i / columns;
            // The group is a block of the grid: c / 50 gives 0 to 9 across, and the row term gives
            // 0 to 9 upwards in integer division. With 200000 polygons, i = 123456 has c = 456 and
            // r = 246, so 9 + 10 * (246 * 5000 / 200000) = 9 + 10 * 6 = 69. Each group is then a
            // connected patch of 50 by 40 polygons, and its union has many shared edges to
            // dissolve.
            rows.emplace_back(polygon(c, r, 0.6, 12), c / 50 + 10 * (r * 10 * columns / std::max(n, 1)));
            // Shifted by half a cell, the centre lies between four grid polygons, about 0.71 from
            // each, so the partner overlaps all four; in the last row there is none above and only
            // two are left.
            if (i % 4 == 0) over.emplace_back(polygon(c + 0.5, r + 0.5, 0.8, 12), i);
        }
        // Rounded up, so a last row that is only partly filled counts too: 200000 polygons give
        // 400 rows, 200001 give 401.
        const int rowsTotal = (n + columns - 1) / columns;
        // Twelve near-circles in 4 columns and 3 rows over the grid. With 400 rows the centres are
        // 125 apart across and about 133 upwards, and the radius is min(62.5, 67.7) = 62.5, so
        // many polygons fall wholly inside, some cross an edge and others lie outside: all three
        // branches of directClip get work.
        for (int k = 0; k < 12; ++k)
            clip.emplace_back(polygon(columns * (k % 4 + 0.5) / 4, rowsTotal * (k / 4 + 0.5) / 3,
                                      std::min(columns / 8.0, rowsTotal / 6.0 + 1), 64),
                              k);
        // 36 by 18 cells, 648 in all. GROUP is the western edge, so the 18 cells of one column
        // share a value.
        for (int x = -180; x < 180; x += 10)
            for (int y = -90; y < 90; y += 10)
                grid.emplace_back("POLYGON((" + std::to_string(x) + " " + std::to_string(y) + "," + std::to_string(x + 10) +
                                      " " + std::to_string(y) + "," + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                                      "," + std::to_string(x) + " " + std::to_string(y + 10) + "," + std::to_string(x) +
                                      " " + std::to_string(y) + "))",
                                  x);
        // The two boxes overlap between 40 and 60 east and 0 and 40 north, so the clip layer has
        // to be unioned before use, or countries there would be cut twice.
        boxes.emplace_back("POLYGON((-20 -40,60 -40,60 40,-20 40,-20 -40))", 1);
        boxes.emplace_back("POLYGON((40 0,140 0,140 60,40 60,40 0))", 2);
        made.generated = dir + "/generated.shp";
        made.generatedOver = dir + "/generated_over.shp";
        made.clipper = dir + "/clipper.shp";
        made.countryGrid = dir + "/grid.shp";
        made.countryClip = dir + "/boxes.shp";
        writeLayer(made.generated, rows);
        writeLayer(made.generatedOver, over);
        writeLayer(made.clipper, clip);
        writeLayer(made.countryGrid, grid);
        writeLayer(made.countryClip, boxes);
        return made;
    }();
    return d;
}

// The baselines' reading: the engine's cursor and each feature's well-known binary.
struct Read {
    // Declared first and initialised before the constructor's body runs, since the reader and
    // every shape are made with it. Results borrows this handle, so a Read has to outlive the
    // Results built on it.
    GEOSContextHandle_t h = GEOS_init_r();
    // Owned here and freed by the destructor. Code that hands the shapes to a collection must
    // clear this vector, or they are freed twice. shapes[i] and rows[i] belong to the same
    // feature.
    std::vector<GEOSGeometry*> shapes;
    std::vector<std::vector<kv::engine::FieldValue>> rows;  // every feature's values
    ComPtr<IFields> fields;
    // Reads the whole layer into memory, geometry and all attribute values, even where the caller
    // needs only one field. This is part of the time the baselines measure.
    explicit Read(const std::string& path)
    {
        ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(path);
        fields = fc->fields();
        GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
        auto cursor = fc->search(nullptr);
        // The local count hides the member of the same name, hence the this-> here.
        const int32_t fields = this->fields->count();
        while (auto f = cursor->next()) {
            const std::vector<uint8_t> wkb = f->shapeWkb();
            shapes.push_back(GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size()));
            std::vector<kv::engine::FieldValue>& row = rows.emplace_back(static_cast<size_t>(fields));
            for (int32_t i = 0; i < fields; ++i) row[static_cast<size_t>(i)] = f->value(i);
        }
        // The shapes do not depend on the reader and stay valid after it is gone.
        GEOSWKBReader_destroy_r(h, reader);
    }
    ~Read()
    {
        // The shapes go before the context they are destroyed with.
        for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
    }
};

// The baselines' results, written (when a path is given) the way the tools
// write theirs: through the engine's format table, one feature each.
struct Results {
    // Borrowed from the caller's Read and not finished here.
    GEOSContextHandle_t h;
    std::vector<GEOSGeometry*> shapes;
    std::vector<std::vector<kv::engine::FieldValue>> rows;
    explicit Results(GEOSContextHandle_t context) : h(context) {}
    // Takes ownership of g. GEOS returns null when an operation fails; such a result is dropped
    // together with its row, which keeps shapes and rows in step.
    void add(GEOSGeometry* g, std::vector<kv::engine::FieldValue> row)
    {
        if (!g) return;
        shapes.push_back(g);
        rows.push_back(std::move(row));
    }
    // The output's fields are those of the given collections in turn (only
    // `only` of the first when it is 0 or more), as the tools make theirs.
    void write(const QString& path, IFeatureClass* like, std::initializer_list<IFields*> from, int32_t only = -1)
    {
        // Without a path only the freeing below happens, so write() has to be called in either
        // case: there is no destructor that would release the shapes.
        if (!path.isEmpty()) {
            GeoFeatureWriter writer(path);
            auto fields = kv::com::make<kv::engine::FieldsEdit>();
            // One list for all sources, because two layers can bring the same name: both generated
            // layers have a field GROUP.
            std::vector<std::string> taken;
            for (IFields* source : from)
                for (int32_t i = 0; i < source->count(); ++i) {
                    // Dissolve rows hold just the key, so only that field may be created. Fields
                    // are made in the order of the sources, which must match the order of the
                    // values in each row.
                    if (only >= 0 && source == *from.begin() && i != only) continue;
                    ComPtr<IField> f = source->field(i);
                    int32_t precision = 0;
                    // The precision stays 0 for a field that does not offer the interface.
                    if (auto p = kv::com::query<IFieldPrecision>(f)) precision = p->precision();
                    fields->add(kv::com::make<kv::engine::FieldDefinition>(UniqueFieldName(f->name(), taken), f->type(),
                                                                           f->length(), precision));
                }
            QString reason;
            writer.open(like, kGeometryPolygon, false, fields.get(), nullptr, &reason);
            kv::engine::GeometryBuffer buffer;
            // Intersections of polygons that merely touch are points or lines, which have no place
            // in a polygon layer; a shape is written only when KeepDimension accepts it as
            // two-dimensional. The buffer is reused from shape to shape.
            for (size_t i = 0; i < shapes.size(); ++i)
                if (KeepDimension(shapes[i], 2, buffer)) writer.write(buffer, rows[i]);
            writer.finish(&reason);
        }
        for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(h, g);
        shapes.clear();
        rows.clear();
    }
};

// Collects the shapes by field value in a map, then unions each group in one call, giving one
// result per distinct value. The field has to exist in the layer, since its position is used
// directly as an index into each row.
void directDissolve(const std::string& path, const char* field, const QString& output = {})
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(path);
    const int32_t keyField = fc->fields()->find(field);
    Read in(path);
    std::map<kv::engine::FieldValue, std::vector<GEOSGeometry*>> groups;
    for (size_t i = 0; i < in.shapes.size(); ++i)
        groups[in.rows[i][static_cast<size_t>(keyField)]].push_back(in.shapes[i]);
    // The groups hold the pointers now and the collections below take them over; without this the
    // destructor of in would free them a second time.
    in.shapes.clear();
    Results results(in.h);
    for (auto& [key, members] : groups) {
        // The collection owns the member shapes but not the array of pointers, which remains the
        // vector's. Destroying c after the union therefore frees the group's input, while the
        // union is a new geometry that results keeps.
        GEOSGeometry* c = GEOSGeom_createCollection_r(in.h, GEOS_GEOMETRYCOLLECTION, members.data(), members.size());
        results.add(GEOSUnaryUnion_r(in.h, c), {key});
        GEOSGeom_destroy_r(in.h, c);
    }
    results.write(output, fc.get(), {in.fields.get()}, keyField);
}

// Unions the clip layer into one shape and sorts each input feature into one of three cases:
// wholly inside is copied, partly inside is cut, outside is left out. The attributes are passed on
// unchanged.
void directClip(const std::string& path, const std::string& clipPath, const QString& output = {})
{
    Read in(path);
    Results results(in.h);
    Read clip(clipPath);
    GEOSGeometry* c = GEOSGeom_createCollection_r(clip.h, GEOS_GEOMETRYCOLLECTION, clip.shapes.data(), clip.shapes.size());
    // The collection c owns these shapes from here on.
    clip.shapes.clear();
    GEOSGeometry* u = GEOSUnaryUnion_r(in.h, c);
    // Preparing indexes the union once, which pays off because every input feature is tested
    // against it.
    const GEOSPreparedGeometry* p = GEOSPrepare_r(in.h, u);
    for (size_t i = 0; i < in.shapes.size(); ++i) {
        GEOSGeometry* g = in.shapes[i];
        // The containment test comes first because a contained shape also intersects; it spares
        // the costly overlay. The copy is needed because in still owns g and both would free it.
        // The comparison with 1 matters: these predicates return 2 on an error, which a plain
        // truth test would take for yes.
        if (GEOSPreparedContains_r(in.h, p, g) == 1) results.add(GEOSGeom_clone_r(in.h, g), in.rows[i]);
        else if (GEOSPreparedIntersects_r(in.h, p, g) == 1) results.add(GEOSIntersection_r(in.h, g, u), in.rows[i]);
    }
    results.write(output, kv::engine::openFeatureClass(path).get(), {in.fields.get()});
    // The prepared geometry refers to u without owning it, so it has to be destroyed before u.
    GEOSPreparedGeom_destroy_r(in.h, p);
    GEOSGeom_destroy_r(in.h, u);
    GEOSGeom_destroy_r(in.h, c);
}

// Callback with the signature that the tree query expects; data is the vector that receives the
// hits.
void collect(void* item, void* data) { static_cast<std::vector<void*>*>(data)->push_back(item); }

// Produces one result for each pair of a left and a right feature that intersect, so a country
// that crosses three grid cells gives three features. The tree over the right layer saves testing
// every pair.
void directIntersect(const std::string& a, const std::string& b, const QString& output = {})
{
    Read left(a);
    Read right(b);
    Results results(left.h);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(left.h, 10);
    // The tree's items: each right shape's position.
    for (size_t j = 0; j < right.shapes.size(); ++j) GEOSSTRtree_insert_r(left.h, tree, right.shapes[j], reinterpret_cast<void*>(j));
    std::vector<void*> found;
    for (size_t i = 0; i < left.shapes.size(); ++i) {
        GEOSGeometry* g = left.shapes[i];
        // The callback only appends, so the hits of the previous shape have to be removed;
        // clearing keeps the memory for reuse.
        found.clear();
        // The tree compares bounding boxes only, so these are candidates and the exact test below
        // is still needed.
        GEOSSTRtree_query_r(left.h, tree, g, &collect, &found);
        if (found.empty()) continue;
        // Prepared only after the check for candidates, so shapes without any cost nothing here;
        // the others are tested against all their candidates with the one index.
        const GEOSPreparedGeometry* p = GEOSPrepare_r(left.h, g);
        for (void* item : found) {
            // The item is a position stored as a pointer, not an address. Position 0 arrives as a
            // null pointer and is a valid hit, so it must not be filtered out or dereferenced.
            const size_t j = reinterpret_cast<size_t>(item);
            if (GEOSPreparedIntersects_r(left.h, p, right.shapes[j]) != 1) continue;
            // A fresh copy for each pair, as the same left feature can appear in several results.
            // Left values come first, then right ones, the order in which write() below is given
            // the fields.
            std::vector<kv::engine::FieldValue> row = left.rows[i];
            row.insert(row.end(), right.rows[j].begin(), right.rows[j].end());
            results.add(GEOSIntersection_r(left.h, g, right.shapes[j]), std::move(row));
        }
        GEOSPreparedGeom_destroy_r(left.h, p);
    }
    GEOSSTRtree_destroy_r(left.h, tree);
    results.write(output, kv::engine::openFeatureClass(a).get(), {left.fields.get(), right.fields.get()});
}

// Each benchmark passes a file name of its own, so no run touches the output of another.
QString outputPath(const char* name) { return data().dir.absoluteFilePath(QString::fromLatin1(name)); }

// A run that failed or was cancelled is reported as an error with the tool's message, so its time
// does not pass for a result.
void check(benchmark::State& state, const GeoOutcome& outcome)
{
    if (outcome.result != GeoOutcome::Written) state.SkipWithError(outcome.message.toStdString().c_str());
}

// Dissolve by a field.
void BM_DissolveCountries_Tool(benchmark::State& state)
{
    // Opened once outside the timed loop. The GEOS counterparts open and read their layer within
    // each iteration.
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().countries);
    for (auto _ : state) check(state, DissolveFeatures({{fc.get(), nullptr}, "continent", {}, outputPath("d1.shp")}, {}));
}
// No output path is given, so this times reading, grouping and union but no writing.
void BM_DissolveCountries_Geos(benchmark::State& state)
{
    for (auto _ : state) directDissolve(data().countries, "continent");
}
void BM_DissolveGenerated_Tool(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().generated);
    for (auto _ : state) check(state, DissolveFeatures({{fc.get(), nullptr}, "GROUP", {}, outputPath("d2.shp")}, {}));
}
void BM_DissolveGenerated_Geos(benchmark::State& state)
{
    for (auto _ : state) directDissolve(data().generated, "GROUP");
}

// Clip by a polygon layer.
void BM_ClipCountries_Tool(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().countries);
    ComPtr<IFeatureClass> clip = kv::engine::openFeatureClass(data().countryClip);
    for (auto _ : state) check(state, ClipFeatures({{fc.get(), nullptr}, {clip.get(), nullptr}, outputPath("c1.shp")}, {}));
}
void BM_ClipCountries_Geos(benchmark::State& state)
{
    for (auto _ : state) directClip(data().countries, data().countryClip);
}
void BM_ClipGenerated_Tool(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().generated);
    ComPtr<IFeatureClass> clip = kv::engine::openFeatureClass(data().clipper);
    for (auto _ : state) check(state, ClipFeatures({{fc.get(), nullptr}, {clip.get(), nullptr}, outputPath("c2.shp")}, {}));
}
void BM_ClipGenerated_Geos(benchmark::State& state)
{
    for (auto _ : state) directClip(data().generated, data().clipper);
}

// Intersect two layers.
void BM_IntersectCountries_Tool(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().countries);
    ComPtr<IFeatureClass> grid = kv::engine::openFeatureClass(data().countryGrid);
    // Each iteration makes the output anew, so the time includes writing it.
    for (auto _ : state)
        check(state, OverlayFeatures({OverlayKind::Intersect, {fc.get(), nullptr}, {grid.get(), nullptr}, outputPath("i1.shp")}, {}));
}
void BM_IntersectCountries_Geos(benchmark::State& state)
{
    for (auto _ : state) directIntersect(data().countries, data().countryGrid);
}
void BM_IntersectGenerated_Tool(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().generated);
    ComPtr<IFeatureClass> over = kv::engine::openFeatureClass(data().generatedOver);
    for (auto _ : state)
        check(state, OverlayFeatures({OverlayKind::Intersect, {fc.get(), nullptr}, {over.get(), nullptr}, outputPath("i2.shp")}, {}));
}
void BM_IntersectGenerated_Geos(benchmark::State& state)
{
    for (auto _ : state) directIntersect(data().generated, data().generatedOver);
}

// Cancel: the time from pressing it (while the union of the generated layer's
// groups runs) until the run has stopped and removed its output.
void BM_DissolveGenerated_CancelLatency(benchmark::State& state)
{
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(data().generated);
    for (auto _ : state) {
        // Atomics, so that the flag and the time can be shared if the run reports progress or
        // looks at the flag from another thread.
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> pressed{0};
        GeoControl control;
        control.cancel = &cancel;
        // Pressed once the unions have run a while (progress past 40 of 30..90).
        control.progress = [&](int p) {
            // The check of the flag lets only the first report past 40 set the time; a later one
            // would move the start and make the latency look shorter.
            if (p >= 40 && !cancel) {
                // Stored before the flag is raised, so the time is in place by the moment the run
                // can notice the cancel.
                pressed = std::chrono::steady_clock::now().time_since_epoch().count();
                cancel = true;
            }
        };
        const GeoOutcome outcome = DissolveFeatures({{fc.get(), nullptr}, "GROUP", {}, outputPath("cancel.shp")}, control);
        const auto stopped = std::chrono::steady_clock::now().time_since_epoch().count();
        // A run that finishes before it notices the flag has no latency to report.
        if (outcome.result != GeoOutcome::Cancelled) state.SkipWithError("the run was not cancelled");
        // The difference is in ticks of the steady clock and is converted to the seconds that
        // SetIterationTime expects. Only this span counts, not the dissolve before the press.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::duration(stopped - pressed)).count());
    }
}

// The baselines again, their results written as the tools write theirs.
void BM_DissolveCountries_GeosWritten(benchmark::State& state)
{
    // The same work as the plain baseline plus the output, so the gap between the two is the cost
    // of writing, and this is the figure to hold against the tool's.
    for (auto _ : state) directDissolve(data().countries, "continent", outputPath("w1.shp"));
}
void BM_DissolveGenerated_GeosWritten(benchmark::State& state)
{
    for (auto _ : state) directDissolve(data().generated, "GROUP", outputPath("w2.shp"));
}
void BM_ClipCountries_GeosWritten(benchmark::State& state)
{
    for (auto _ : state) directClip(data().countries, data().countryClip, outputPath("w3.shp"));
}
void BM_ClipGenerated_GeosWritten(benchmark::State& state)
{
    for (auto _ : state) directClip(data().generated, data().clipper, outputPath("w4.shp"));
}
void BM_IntersectCountries_GeosWritten(benchmark::State& state)
{
    for (auto _ : state) directIntersect(data().countries, data().countryGrid, outputPath("w5.shp"));
}
void BM_IntersectGenerated_GeosWritten(benchmark::State& state)
{
    for (auto _ : state) directIntersect(data().generated, data().generatedOver, outputPath("w6.shp"));
}

}  // namespace

// Wall-clock time, because CPU time of the calling thread would miss work done on other threads
// and the waiting for the disk.
BENCHMARK(BM_DissolveCountries_Tool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DissolveCountries_Geos)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed single iteration for the large layer; otherwise the library repeats a benchmark until it
// has run for its minimum time.
BENCHMARK(BM_DissolveGenerated_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DissolveGenerated_Geos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ClipCountries_Tool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipCountries_Geos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipGenerated_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ClipGenerated_Geos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_IntersectCountries_Tool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IntersectCountries_Geos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IntersectGenerated_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_IntersectGenerated_Geos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DissolveCountries_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DissolveGenerated_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ClipCountries_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipGenerated_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_IntersectCountries_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IntersectGenerated_GeosWritten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// UseManualTime makes the library take the values from SetIterationTime; without it the whole
// dissolve would be reported. The result is the mean of three cancelled runs.
BENCHMARK(BM_DissolveGenerated_CancelLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
