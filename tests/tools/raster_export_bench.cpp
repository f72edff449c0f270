// The raster export against GDAL's own translation doing the same work: the
// same window, the same cell size, nearest cells, an interleaved GeoTIFF of
// the same options; and, as "TranslateKept", the same translation doing what
// the export does besides (a world file, and the older output replaced only
// by a complete new one). Data: the sample elevation raster ($KESTRAVA_DATA, 6 x 6
// cells) and a generated raster of KV_BENCH_RASTER_SIZE (default 20000)
// cells square, one byte a cell, made once per run in a temporary folder.
// Each export runs whole and is timed from the first read to the closed file;
// before each run of the large ones the system writes out what earlier runs
// left in its cache (untimed), so that no run pays for another's writes.
// "peak_MB" is the most memory the process held during the runs above what
// it held before them (the kernel's high-water mark, reset before each run).
#include <benchmark/benchmark.h>

#include <gdal_priv.h>
#include <gdal_utils.h>

#include <QTemporaryDir>
#include <unistd.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/NumberChars.h"
#include "tests/support/TestSupport.h"
#include "tools/RasterExport.h"

namespace {

struct Source {
    std::string path;
    double left = 0, top = 0, cell = 0;
    int size = 0;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::string inFolder(const char* name) { return folder().filePath(QString::fromLatin1(name)).toStdString(); }

Source elevation()
{
    GDALAllRegister();
    Source s;
    s.path = kv::test::samplePath("elev.tif");
    GDALDatasetUniquePtr ds(GDALDataset::Open(s.path.c_str(), GDAL_OF_RASTER));
    if (!ds) return s;
    double gt[6];
    ds->GetGeoTransform(gt);
    s.left = gt[0], s.top = gt[3], s.cell = gt[1], s.size = ds->GetRasterXSize();
    return s;
}

// A square raster of bytes, a gentle pattern so that no block is all one value.
const Source& generated()
{
    static const Source s = [] {
        GDALAllRegister();
        Source g;
        const char* asked = std::getenv("KV_BENCH_RASTER_SIZE");
        g.size = asked ? std::max(100, std::atoi(asked)) : 20000;
        g.path = inFolder("generated.tif");
        g.left = 500000, g.top = 4000000, g.cell = 1;
        const char* options[] = {"TILED=YES", nullptr};
        GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
            g.path.c_str(), g.size, g.size, 1, GDT_Byte, const_cast<char**>(options)));
        double gt[6] = {g.left, g.cell, 0, g.top, 0, -g.cell};
        ds->SetGeoTransform(gt);
        std::vector<uint8_t> rows(size_t(g.size) * 256);
        for (int first = 0; first < g.size; first += 256) {
            const int count = std::min(256, g.size - first);
            for (int y = 0; y < count; ++y)
                for (int x = 0; x < g.size; ++x) rows[size_t(y) * g.size + x] = uint8_t((x / 7 + (first + y) / 5) * 3);
            (void)ds->GetRasterBand(1)->RasterIO(GF_Write, 0, first, g.size, count, rows.data(), g.size, count, GDT_Byte,
                                                 0, 0, nullptr);
        }
        return g;
    }();
    return s;
}

// The export's own request for the window [left, left + columns x cell] x
// [top - rows x cell, top].
kv::tools::RasterExportRequest request(const Source& s, double left, double top, double cell, int columns, int rows,
                                       const std::string& output)
{
    kv::tools::RasterExportRequest q;
    q.source = s.path;
    q.output = output;
    q.left = left, q.top = top, q.cellWidth = q.cellHeight = cell;
    q.columns = columns, q.rows = rows;
    return q;
}

// The resident memory now and at its highest since the last reset, in MB.
double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) {
            const char* first = line.c_str() + std::strlen(key);
            while (*first == ' ' || *first == '\t') ++first;
            long long kb = 0;
            std::from_chars(first, line.c_str() + line.size(), kb);
            return static_cast<double>(kb) / 1024.0;
        }
    return 0;
}

// Measures the memory a run adds at its peak.
class PeakMemory {
public:
    void start()
    {
        // Writing 5 there starts the high-water mark again from the present size.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        base_ = statusMegabytes("VmRSS:");
    }
    void stop() { most_ = std::max(most_, statusMegabytes("VmHWM:") - base_); }
    double most() const { return most_; }

private:
    double base_ = 0, most_ = 0;
};

// Untimed: the dirty pages of earlier writes go to the disk now.
void settleDisk(benchmark::State& state, bool large)
{
    if (!large) return;
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

void exportWithProgram(benchmark::State& state, const Source& s, double left, double top, double cell, int columns,
                       int rows)
{
    if (s.size == 0) {
        state.SkipWithError("no sample raster");
        return;
    }
    const std::string output = inFolder("program.tif");
    PeakMemory peak;
    for (auto _ : state) {
        settleDisk(state, s.size > 1000);
        peak.start();
        const kv::tools::RasterExportResult r = kv::tools::RunRasterExport(request(s, left, top, cell, columns, rows, output));
        peak.stop();
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.counters["cells"] = double(columns) * rows;
    state.counters["peak_MB"] = peak.most();
}

// GDAL's translation; kept: as the export does, written under another name
// (in a folder of its own) with its world file and moved over the older
// output only when complete, so that a failure leaves the older file whole.
void exportWithTranslate(benchmark::State& state, const Source& s, double left, double top, double cell, int columns,
                         int rows, bool kept = false)
{
    if (s.size == 0) {
        state.SkipWithError("no sample raster");
        return;
    }
    const std::string output = inFolder("translate.tif");
    auto number = [](double v) { return kv::com::doubleToChars(v); };
    std::vector<std::string> args = {"-of", "GTiff", "-r", "nearest", "-projwin", number(left), number(top),
                                     number(left + columns * cell), number(top - rows * cell), "-tr", number(cell),
                                     number(cell), "-co", "BIGTIFF=IF_SAFER", "-co", "INTERLEAVE=PIXEL"};
    if (kept) {
        args.push_back("-co");
        args.push_back("TFW=YES");
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    PeakMemory peak;
    for (auto _ : state) {
        settleDisk(state, s.size > 1000);
        peak.start();
        std::string aside = inFolder("translate.XXXXXX");
        if (kept && !::mkdtemp(aside.data())) state.SkipWithError("no folder for the translation");
        const std::string written = kept ? aside + "/translate.tif" : output;
        GDALDatasetUniquePtr in(GDALDataset::Open(s.path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
        GDALDatasetH out = GDALTranslate(written.c_str(), GDALDataset::ToHandle(in.get()), options, nullptr);
        GDALTranslateOptionsFree(options);
        if (!out) state.SkipWithError("translation failed");
        else
            GDALClose(out);
        in.reset();
        if (kept) {
            std::rename(written.c_str(), output.c_str());
            std::rename((aside + "/translate.tfw").c_str(), inFolder("translate.tfw").c_str());
            ::rmdir(aside.c_str());
        }
        peak.stop();
    }
    state.counters["cells"] = double(columns) * rows;
    state.counters["peak_MB"] = peak.most();
}

// The whole sample at its own cells.
void BM_ExportRaster_Elevation(benchmark::State& state)
{
    const Source s = elevation();
    exportWithProgram(state, s, s.left, s.top, s.cell, s.size, s.size);
}
void BM_Translate_Elevation(benchmark::State& state)
{
    const Source s = elevation();
    exportWithTranslate(state, s, s.left, s.top, s.cell, s.size, s.size);
}
void BM_TranslateKept_Elevation(benchmark::State& state)
{
    const Source s = elevation();
    exportWithTranslate(state, s, s.left, s.top, s.cell, s.size, s.size, true);
}
// The whole generated raster at its own cells, and its middle half at cells
// of one and a half.
void BM_ExportRaster_Generated(benchmark::State& state)
{
    const Source& s = generated();
    exportWithProgram(state, s, s.left, s.top, s.cell, s.size, s.size);
}
void BM_Translate_Generated(benchmark::State& state)
{
    const Source& s = generated();
    exportWithTranslate(state, s, s.left, s.top, s.cell, s.size, s.size);
}
void BM_TranslateKept_Generated(benchmark::State& state)
{
    const Source& s = generated();
    exportWithTranslate(state, s, s.left, s.top, s.cell, s.size, s.size, true);
}
void BM_ExportRaster_GeneratedWindow(benchmark::State& state)
{
    const Source& s = generated();
    const int cells = int(s.size / 2 / 1.5);
    exportWithProgram(state, s, s.left + s.size / 4.0, s.top - s.size / 4.0, 1.5, cells, cells);
}
void BM_Translate_GeneratedWindow(benchmark::State& state)
{
    const Source& s = generated();
    const int cells = int(s.size / 2 / 1.5);
    exportWithTranslate(state, s, s.left + s.size / 4.0, s.top - s.size / 4.0, 1.5, cells, cells);
}

}  // namespace

BENCHMARK(BM_ExportRaster_Elevation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Translate_Elevation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslateKept_Elevation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportRaster_Generated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Translate_Generated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TranslateKept_Generated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportRaster_GeneratedWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Translate_GeneratedWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
