// Export Data of a stand-alone dBase table to comma-separated text, as the
// dialog runs it (the table source read through the engine, the text file
// written whole), beside the same copy made through OGR's C API the way
// `ogr2ogr -f CSV` makes it (read the dBase layer, create a CSV layer with
// the same fields, copy feature by feature). The table has 1,000,000 rows by
// default (KV_BENCH_ROWS sets another number) of a text, a whole number, a
// real and a short code.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_api.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QFile>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/data/FeatureAccess.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/ITableSource.h"
#include "tools/TableExport.h"

namespace {

// Times two ways of turning one dBase table into comma-separated text: the program's own export
// and a feature-by-feature OGR copy. Both benchmarks take their input from townsTable(), which
// makes the table on its first call and hands back the same path afterwards, so its making stays
// outside the timed loops. An empty path means that the table could not be made. Each benchmark
// writes its own file in the shared folder and reports that file's size as "bytes" after its loop.
int rowsFromEnvironment()
{
    const char* text = std::getenv("KV_BENCH_ROWS");
    int n = 0;
    // from_chars stops at the first character that is no digit, so "500x" gives 500; "x", "0",
    // "-5" and a number too large for int fall through to the default.
    if (text && std::from_chars(text, text + std::strlen(text), n).ec == std::errc() && n > 0) return n;
    return 1000000;
}

QString benchFolder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("kv-bench-table-export-1"));
    QDir().mkpath(folder);
    return folder;
}

const std::string& townsTable()
{
    static const std::string path = [] {
        const int count = rowsFromEnvironment();
        const std::string p = (benchFolder() + QStringLiteral("/towns_%1.dbf").arg(count)).toStdString();
        // The row count is part of the name, so each count has its own file, kept from run to run.
        // Only existence is checked: a change to the fields or values below shows once the old
        // file is deleted.
        if (QFile::exists(QString::fromStdString(p))) return p;
        kv::engine::ensureGdal();
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        // The dataset closes when the lambda returns and ds goes out of scope, so the file is
        // complete before a caller gets its path.
        std::unique_ptr<GDALDataset> ds(driver->Create(p.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("towns", nullptr, wkbNone, nullptr);
        OGRFieldDefn name("NAME", OFTString);
        name.SetWidth(24);
        OGRFieldDefn pop("POP", OFTInteger);
        pop.SetWidth(9);
        OGRFieldDefn share("SHARE", OFTReal);
        share.SetWidth(19);
        share.SetPrecision(3);
        OGRFieldDefn code("CODE", OFTString);
        code.SetWidth(8);
        for (OGRFieldDefn* f : {&name, &pop, &share, &code}) layer->CreateField(f);
        if (layer->StartTransaction() != OGRERR_NONE) return std::string();
        for (int i = 0; i < count; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            const std::string n = "Town " + std::to_string(i);
            f.SetField(0, n.c_str());
            f.SetField(1, (i * 37) % 1000003);
            // Multiples of 0.125 up to 10006 / 8 = 1250.75, which three decimals hold exactly.
            f.SetField(2, (i % 10007) / 8.0);
            // Rows 0, 3, 6 and so on hold a comma, which has to be quoted in the text to stay one
            // field.
            f.SetField(3, i % 3 ? "AB" : "C,D");
            if (layer->CreateFeature(&f) != OGRERR_NONE) return std::string();
        }
        if (layer->CommitTransaction() != OGRERR_NONE) return std::string();
        return p;
    }();
    return path;
}

void BM_ExportDataToText(benchmark::State& state)
{
    const QString out = benchFolder() + QStringLiteral("/ours.csv");
    if (townsTable().empty()) {
        state.SkipWithError("the table cannot be made");
        return;
    }
    // Opened once before the loop, so opening is not timed here; the OGR copy opens its source in
    // each pass.
    kv::com::ComPtr<ITableSource> table = OpenTableFile(QString::fromStdString(townsTable()));
    if (!table) {
        state.SkipWithError("the table does not open");
        return;
    }
    for (auto _ : state) {
        QFile::remove(out);
        kv::tools::TableExportRequest request;
        request.source = table.get();
        request.path = out;
        QString reason;
        if (kv::tools::ExportTableRecords(request, &reason) != kv::tools::TableExportOutcome::Written)
            state.SkipWithError(reason.toUtf8().constData());
    }
    state.counters["bytes"] = static_cast<double>(QFile(out).size());
}

// What `ogr2ogr -f CSV out.csv towns.dbf` does, through the C API.
void BM_OgrCsvCopy(benchmark::State& state)
{
    const std::string out = (benchFolder() + QStringLiteral("/ogr.csv")).toStdString();
    const std::string& in = townsTable();
    kv::engine::ensureGdal();
    for (auto _ : state) {
        // GDAL's CSV driver does not create over an existing file, so the last pass's output goes
        // first.
        VSIUnlink(out.c_str());
        GDALDatasetH src = GDALOpenEx(in.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        GDALDatasetH dst = GDALCreate(GDALGetDriverByName("CSV"), out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!src || !dst) {
            state.SkipWithError("OGR cannot open the table or make the text file");
            if (src) GDALClose(src);
            if (dst) GDALClose(dst);
            return;
        }
        OGRLayerH from = GDALDatasetGetLayer(src, 0);
        OGRLayerH to = GDALDatasetCreateLayer(dst, "ogr", nullptr, wkbNone, nullptr);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(from);
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) OGR_L_CreateField(to, OGR_FD_GetFieldDefn(defn, i), TRUE);
        OGRFeatureDefnH toDefn = OGR_L_GetLayerDefn(to);
        OGR_L_ResetReading(from);
        for (OGRFeatureH f = OGR_L_GetNextFeature(from); f; f = OGR_L_GetNextFeature(from)) {
            OGRFeatureH copy = OGR_F_Create(toDefn);
            OGR_F_SetFrom(copy, f, TRUE);
            const OGRErr stored = OGR_L_CreateFeature(to, copy);
            // Both features belong to this loop and are freed before the result is looked at, so
            // the break leaks neither.
            OGR_F_Destroy(copy);
            OGR_F_Destroy(f);
            if (stored != OGRERR_NONE) {
                state.SkipWithError("OGR cannot write a record");
                break;
            }
        }
        // Closing writes out what is still buffered, so it belongs inside the timed pass.
        GDALClose(dst);
        GDALClose(src);
    }
    VSIStatBufL stat;
    if (VSIStatL(out.c_str(), &stat) == 0) state.counters["bytes"] = static_cast<double>(stat.st_size);
}

// Wall-clock time, so that waiting for the disk counts as well as processor time.
BENCHMARK(BM_ExportDataToText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OgrCsvCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
