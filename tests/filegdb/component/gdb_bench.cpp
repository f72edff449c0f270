// Reading and inserting rows of a file geodatabase through the component's
// feature class (features, their values and shapes, as the program reads and
// edits them) against a plain OGR loop over the same data. The fixture is made on the fly:
// KV_GDB_BENCH_ROWS points with 10 fields (1,000,000 unless set); the save
// benchmarks use 200,000 rows of their own.
#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/GdbWorkspace.h"
#include "engine/geometry/Geometries.h"

using namespace kv::filegdb;

namespace {

int64_t rowCount()
{
    const char* env = std::getenv("KV_GDB_BENCH_ROWS");
    return env ? std::atoll(env) : 1000000;
}

std::string scratchFolder()
{
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kv_gdb_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("kv_gdb_bench_" + std::to_string(::getpid())), ec);
        });
        return d.string();
    }();
    return dir;
}

void fillFeature(OGRFeature& f, int64_t i)
{
    f.SetField(0, static_cast<int>(i % 30000));
    f.SetField(1, static_cast<int>(i));
    f.SetField(2, i * 0.5);
    f.SetField(3, i * 0.25);
    f.SetField(4, ("name " + std::to_string(i)).c_str());
    f.SetField(5, "constant text");
    f.SetField(6, 2020, 1 + int(i % 12), 1 + int(i % 28), 12, 0, 0, 100);
    f.SetField(7, static_cast<int>(i % 7));
    f.SetField(8, i * 1.5);
    f.SetField(9, ("code" + std::to_string(i % 100)).c_str());
    f.SetGeometryDirectly(new OGRPoint(double(i % 1000), double(i / 1000)));
}

OGRLayer* makeLayer(GDALDataset* ds, const char* name)
{
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    OGRLayer* layer = ds->CreateLayer(name, &srs, wkbPoint, nullptr);
    const std::pair<const char*, OGRFieldType> fields[] = {
        {"SMALL", OFTInteger}, {"COUNT", OFTInteger}, {"VALUE", OFTReal}, {"RATIO", OFTReal}, {"NAME", OFTString},
        {"NOTE", OFTString},  {"WHEN", OFTDateTime}, {"KIND", OFTInteger}, {"SCORE", OFTReal}, {"CODE", OFTString}};
    for (auto [n, t] : fields) {
        OGRFieldDefn d(n, t);
        if (std::string(n) == "SMALL") d.SetSubType(OFSTInt16);
        layer->CreateField(&d);
    }
    return layer;
}

// The read fixture, made once.
const std::string& readFixture()
{
    static const std::string path = [] {
        const std::string p = scratchFolder() + "/read.gdb";
        GDALAllRegister();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(p.c_str(), 0, 0, 0,
                                                                                         GDT_Unknown, nullptr);
        OGRLayer* layer = makeLayer(ds, "points");
        OGRFeature f(layer->GetLayerDefn());
        for (int64_t i = 0; i < rowCount(); ++i) {
            fillFeature(f, i);
            f.SetFID(OGRNullFID);
            layer->CreateFeature(&f);
        }
        GDALClose(ds);
        return p;
    }();
    return path;
}

void BM_ReadOgrLoop(benchmark::State& state)
{
    const std::string& path = readFixture();
    for (auto _ : state) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
        OGRLayer* layer = ds->GetLayer(0);
        std::vector<uint8_t> wkb;
        int64_t n = 0;
        double sum = 0;
        for (auto& f : *layer) {
            for (int i = 0; i < 10; ++i) {
                if (i == 4 || i == 5 || i == 9) benchmark::DoNotOptimize(f->GetFieldAsString(i));
                else sum += f->GetFieldAsDouble(i);
            }
            const OGRGeometry* g = f->GetGeometryRef();
            wkb.resize(g->WkbSize());
            g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
            ++n;
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(n);
    }
}

// The same rows through the data model's objects, as the table window and
// the map read them: a cursor's features, their values and their shapes.
void BM_ReadFeatureCursor(benchmark::State& state)
{
    const std::string& path = readFixture();
    for (auto _ : state) {
        auto fc = kv::com::make<GdbFeatureClass>();
        fc->open(path, "points");
        auto cursor = fc->search(nullptr);
        auto stream = cursor.query<IFeatureStream>();
        kv::engine::GeometryBuffer shape;
        const int32_t fields = fc->fieldCount();
        int64_t n = 0;
        while (IFeature* f = stream->nextShape(shape)) {
            for (int32_t i = 0; i < fields; ++i) benchmark::DoNotOptimize(f->value(i));
            ++n;
        }
        state.counters["rows"] = double(n);
    }
}

int64_t insertCount() { return std::max<int64_t>(1, rowCount() / 10); }

void BM_InsertOgrTransaction(benchmark::State& state)
{
    GDALAllRegister();
    static int round = 0;  // a new folder for every run, repetitions too
    for (auto _ : state) {
        const std::string p = scratchFolder() + "/ogr" + std::to_string(round++) + ".gdb";
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(p.c_str(), 0, 0, 0,
                                                                                         GDT_Unknown, nullptr);
        OGRLayer* layer = makeLayer(ds, "points");
        ds->StartTransaction(TRUE);
        OGRFeature f(layer->GetLayerDefn());
        for (int64_t i = 0; i < insertCount(); ++i) {
            fillFeature(f, i);
            f.SetFID(OGRNullFID);
            layer->CreateFeature(&f);
        }
        ds->CommitTransaction();
        GDALClose(ds);
    }
}

// A new geodatabase with the benchmark's class, opened for an edit session.
kv::com::ComPtr<GdbFeatureClass> newEditedClass(const std::string& p, std::vector<int32_t>& at)
{
    {
        GdbWorkspace ws;
        ws.create(p);
        const std::vector<SourceField> source{{"SMALL", 2}, {"COUNT", 3}, {"VALUE", 5}, {"RATIO", 5},
                                              {"NAME", 8, 40},  {"NOTE", 8, 40}, {"WHEN", 7},  {"KIND", 3},
                                              {"SCORE", 5},     {"CODE", 8, 10}};
        ws.createClass("points", "", 1, source, GdbSpatialReference{4326, {}}, nullptr);
    }
    auto fc = kv::com::make<GdbFeatureClass>();
    fc->open(p, "points");
    bool started = false;
    fc->startEditing(started);
    at.clear();
    for (const char* n : {"SMALL", "COUNT", "VALUE", "RATIO", "NAME", "NOTE", "WHEN", "KIND", "SCORE", "CODE"})
        at.push_back(fc->fields()->find(n));
    return fc;
}

void fillComponentFeature(IFeature* f, const std::vector<int32_t>& at, int64_t i)
{
    f->setValue(at[0], int64_t(i % 30000));
    f->setValue(at[1], int64_t(i));
    f->setValue(at[2], i * 0.5);
    f->setValue(at[3], i * 0.25);
    f->setValue(at[4], "name " + std::to_string(i));
    f->setValue(at[5], std::string("constant text"));
    f->setValue(at[6], std::string("2020-01-") + (i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28));
    f->setValue(at[7], int64_t(i % 7));
    f->setValue(at[8], i * 1.5);
    f->setValue(at[9], "code" + std::to_string(i % 100));
    f->setGeometry(kv::engine::makePoint(double(i % 1000), double(i / 1000)).get());
}

// Inserting through the feature class one feature at a time, as an edit
// session of the program stores a feature it made: each its own operation.
void BM_InsertComponent(benchmark::State& state)
{
    static int round = 0;  // a new folder for every run, repetitions too
    std::vector<int32_t> at;
    for (auto _ : state) {
        auto fc = newEditedClass(scratchFolder() + "/kv" + std::to_string(round++) + ".gdb", at);
        for (int64_t i = 0; i < insertCount(); ++i) {
            auto f = fc->newFeature();
            fillComponentFeature(f.get(), at, i);
            f->store();
        }
        fc->saveEdits();
        fc->stopEditing();
    }
}

// The same rows as one insert of the edit session, as the program loads or
// pastes many features: one feature filled again for each row, inserted
// through the class's insert and flush, then saved.
void BM_InsertComponentBulk(benchmark::State& state)
{
    static int round = 0;  // a new folder for every run, repetitions too
    std::vector<int32_t> at;
    for (auto _ : state) {
        auto fc = newEditedClass(scratchFolder() + "/bulk" + std::to_string(round++) + ".gdb", at);
        auto edit = fc.query<IFeatureClassEdit>();
        auto buffer = fc->newFeature();
        for (int64_t i = 0; i < insertCount(); ++i) {
            fillComponentFeature(buffer.get(), at, i);
            edit->insert(buffer.get());
        }
        edit->flush();
        fc->saveEdits();
        fc->stopEditing();
    }
}

// Storing features one by one without an edit session, as a tool writes
// its output into a geodatabase; its baseline is OGR's CreateFeature loop
// without a transaction.
void BM_StoreOutsideSession(benchmark::State& state)
{
    static int round = 0;
    std::vector<int32_t> at;
    for (auto _ : state) {
        auto fc = newEditedClass(scratchFolder() + "/out" + std::to_string(round++) + ".gdb", at);
        fc->stopEditing();
        for (int64_t i = 0; i < insertCount(); ++i) {
            auto f = fc->newFeature();
            fillComponentFeature(f.get(), at, i);
            f->store();
        }
        fc->flush();
    }
}

void BM_InsertOgrLoop(benchmark::State& state)
{
    GDALAllRegister();
    static int round = 0;
    for (auto _ : state) {
        const std::string p = scratchFolder() + "/ogrloop" + std::to_string(round++) + ".gdb";
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(p.c_str(), 0, 0, 0,
                                                                                         GDT_Unknown, nullptr);
        OGRLayer* layer = makeLayer(ds, "points");
        OGRFeature f(layer->GetLayerDefn());
        for (int64_t i = 0; i < insertCount(); ++i) {
            fillFeature(f, i);
            f.SetFID(OGRNullFID);
            layer->CreateFeature(&f);
        }
        GDALClose(ds);
    }
}

// Saving 1,000 edited names of a class of 200,000 rows: the program's save
// (the table's files copied into staging, the rows written there, read back,
// the copy swapped in through the save journal) against GDAL's own loop of
// updates in its emulated transaction (which copies the table as its backup).
// Each run starts from a fresh copy of the fixture, made outside the timing.
constexpr int64_t kSaveRows = 200000;
constexpr int64_t kSaveEdits = 1000;

const std::string& saveFixture()
{
    static const std::string path = [] {
        const std::string p = scratchFolder() + "/save.gdb";
        GDALAllRegister();
        GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(p.c_str(), 0, 0, 0,
                                                                                               GDT_Unknown, nullptr));
        OGRLayer* layer = makeLayer(ds.get(), "points");
        OGRFeature f(layer->GetLayerDefn());
        for (int64_t i = 0; i < kSaveRows; ++i) {
            fillFeature(f, i);
            f.SetFID(OGRNullFID);
            if (layer->CreateFeature(&f) != OGRERR_NONE) std::abort();
        }
        return p;
    }();
    return path;
}

std::string freshSaveCopy(const char* kind)
{
    static int round = 0;
    const std::string p = scratchFolder() + "/" + kind + std::to_string(round++) + ".gdb";
    std::filesystem::copy(saveFixture(), p);
    return p;
}

void BM_Save1000EditsProgram(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string p = freshSaveCopy("saveprogram");
        auto fc = kv::com::make<GdbFeatureClass>();
        fc->open(p, "points");
        bool started = false;
        fc->startEditing(started);
        const int32_t name = fc->fields()->find("NAME");
        for (int64_t i = 0; i < kSaveEdits; ++i) {
            auto f = fc->row(int32_t(i * (kSaveRows / kSaveEdits))).query<IFeature>();
            f->setValue(name, "edited " + std::to_string(i));
            f->store();
        }
        state.ResumeTiming();
        if (fc->saveEdits() != S_OK) state.SkipWithError("the save failed");
        state.PauseTiming();
        fc->stopEditing();
        fc.reset();
        std::filesystem::remove_all(p);
        state.ResumeTiming();
    }
}

void BM_Save1000EditsOgrTransaction(benchmark::State& state)
{
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string p = freshSaveCopy("saveogr");
        GDALDatasetUniquePtr ds(GDALDataset::Open(p.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        OGRLayer* layer = ds->GetLayer(0);
        state.ResumeTiming();
        if (ds->StartTransaction(TRUE) != OGRERR_NONE) state.SkipWithError("no transaction");
        for (int64_t i = 0; i < kSaveEdits; ++i) {
            OGRFeatureUniquePtr f(layer->GetFeature(1 + i * (kSaveRows / kSaveEdits)));
            f->SetField("NAME", ("edited " + std::to_string(i)).c_str());
            if (layer->SetFeature(f.get()) != OGRERR_NONE) state.SkipWithError("an update failed");
        }
        if (ds->CommitTransaction() != OGRERR_NONE) state.SkipWithError("the commit failed");
        ds.reset();
        state.PauseTiming();
        std::filesystem::remove_all(p);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ReadOgrLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadFeatureCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertOgrTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertComponent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertComponentBulk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertOgrLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreOutsideSession)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save1000EditsProgram)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Save1000EditsOgrTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
