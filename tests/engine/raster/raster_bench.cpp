// A 3x3 convolution (Sharpening 3x3) by the engine beside a plain GDAL loop
// doing the same arithmetic and writing the same GeoTIFF: over the bundled
// Landsat scene and over a generated single-band raster of 10,000 x 10,000
// cells (KV_BENCH_RASTER_SIZE sets another side length).
#include <benchmark/benchmark.h>
#include <gdal_priv.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/raster/FilterKernels.h"
#include "engine/raster/RasterOperations.h"

namespace {

// Index into FilterKernels(). The engine and the plain loop both take their kernel by it, so the
// two stay comparable.
constexpr int kSharpening3x3 = 16;

std::string sceneRaster()
{
    const char* data = std::getenv("KESTRAVA_DATA");
    // An empty KESTRAVA_DATA counts as unset, and the cache folder under HOME is used.
    const std::string root = data && *data ? data : std::string(std::getenv("HOME")) + "/.cache/kestrava/sample-data";
    return root + "/samples/L7_ETMs.tif";
}

// The temporary folder owns the file, so path is good for as long as this object lives.
struct BigRaster {
    QTemporaryDir dir;
    std::string path;

    BigRaster()
    {
        kv::engine::ensureGdal();
        const char* size = std::getenv("KV_BENCH_RASTER_SIZE");
        // atoi gives 0 for text that is not a number, which the lower bound turns into a side of
        // 16.
        const int side = size ? std::max(16, std::atoi(size)) : 10000;
        path = dir.filePath("big.tif").toStdString();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDatasetUniquePtr ds(driver->Create(path.c_str(), side, side, 1, GDT_Byte, nullptr));
        double gt[6] = {500000, 1, 0, 9000000, 0, -1};
        ds->SetGeoTransform(gt);
        std::vector<unsigned char> row(side);
        for (int y = 0; y < side; ++y) {
            // A repeating pattern of 0 to 250, which fits a byte: x = 10, y = 3 gives 361 % 251 =
            // 110.
            for (int x = 0; x < side; ++x) row[x] = static_cast<unsigned char>((x * 31 + y * 17) % 251);
            if (ds->GetRasterBand(1)->RasterIO(GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Byte, 0, 0, nullptr) !=
                CE_None)
                std::abort();
        }
    }
};

BigRaster& big()
{
    // Built on the first call and then shared, so a run filtered to the scene benchmarks does not
    // generate it. The file goes when the program ends.
    static BigRaster raster;
    return raster;
}

// The plain loop: strips of 256 rows with a row above and below, the kernel
// applied with neighbours clamped at the edges, Float32 GeoTIFF out.
void plainConvolution(const std::string& input, const std::string& output)
{
    GDALDatasetUniquePtr in(GDALDataset::Open(input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    const int w = in->GetRasterXSize(), h = in->GetRasterYSize(), bands = in->GetRasterCount();
    const char* options[] = {"BIGTIFF=IF_SAFER", "INTERLEAVE=BAND", nullptr};
    GDALDatasetUniquePtr out(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        output.c_str(), w, h, bands, GDT_Float32, const_cast<char**>(options)));
    double gt[6];
    if (in->GetGeoTransform(gt) == CE_None) out->SetGeoTransform(gt);
    out->SetProjection(in->GetProjectionRef());
    float k[9];
    const double* values = kv::raster::FilterKernels()[kSharpening3x3].values;
    // Narrowed to float once, so that the inner loop works in single precision throughout.
    std::copy(values, values + 9, k);
    constexpr int strip = 256;
    std::vector<float> src, dst;
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBand* band = in->GetRasterBand(b);
        for (int y0 = 0; y0 < h; y0 += strip) {
            const int rows = std::min(strip, h - y0);
            // The rows read reach one past the strip on both sides, except at the raster's edges.
            // With h = 600 the strips read rows 0 to 256, 255 to 512 and 511 to 599, bottom being
            // exclusive.
            const int top = std::max(0, y0 - 1), bottom = std::min(h, y0 + rows + 1);
            src.resize(static_cast<size_t>(bottom - top) * w);
            dst.resize(static_cast<size_t>(rows) * w);
            if (band->RasterIO(GF_Read, 0, top, w, bottom - top, src.data(), w, bottom - top, GDT_Float32, 0, 0,
                               nullptr) != CE_None)
                std::abort();
            for (int y = y0; y < y0 + rows; ++y) {
                const float* r[3];
                // The wanted row is clamped to the raster and then counted from top. For y = 256
                // the row above is 255, which is row 0 of the second strip's buffer; for y = 0 it
                // is row 0 again.
                for (int j = 0; j < 3; ++j) r[j] = src.data() + static_cast<size_t>(std::clamp(y - 1 + j, 0, h - 1) - top) * w;
                float* o = dst.data() + static_cast<size_t>(y - y0) * w;
                for (int x = 0; x < w; ++x) {
                    const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
                    float sum = 0;
                    for (int j = 0; j < 3; ++j) sum += k[j * 3] * r[j][xl] + k[j * 3 + 1] * r[j][x] + k[j * 3 + 2] * r[j][xr];
                    o[x] = sum;
                }
            }
            if (out->GetRasterBand(b)->RasterIO(GF_Write, 0, y0, w, rows, dst.data(), w, rows, GDT_Float32, 0, 0,
                                                nullptr) != CE_None)
                std::abort();
        }
    }
}

void engineConvolution(const std::string& input, const std::string& output)
{
    const kv::raster::OperationResult r = kv::raster::ConvolveRaster(input, kSharpening3x3, output);
    if (!r.ok) std::abort();
}

template <void (*Run)(const std::string&, const std::string&)>
void convolve(benchmark::State& state, const std::string& input)
{
    // Drivers are registered before the timed loop, which keeps that cost out of the first
    // iteration.
    kv::engine::ensureGdal();
    QTemporaryDir dir;
    const std::string output = dir.filePath("out.tif").toStdString();
    for (auto _ : state) {
        Run(input, output);
        // Removing the result is the harness's work, not the convolution's.
        state.PauseTiming();
        // With the output gone, the next iteration creates its file anew instead of replacing an
        // old one.
        std::remove(output.c_str());
        state.ResumeTiming();
    }
}

void BM_SceneEngine(benchmark::State& s) { convolve<engineConvolution>(s, sceneRaster()); }
void BM_ScenePlainGdal(benchmark::State& s) { convolve<plainConvolution>(s, sceneRaster()); }
// The argument is evaluated before convolve runs, so generating the big raster is not part of the
// measured time.
void BM_BigEngine(benchmark::State& s) { convolve<engineConvolution>(s, big().path); }
void BM_BigPlainGdal(benchmark::State& s) { convolve<plainConvolution>(s, big().path); }

}  // namespace

BENCHMARK(BM_SceneEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenePlainGdal)->Unit(benchmark::kMillisecond);
// The count is fixed because the library would otherwise choose it from the time taken, and one
// pass over this raster is long.
BENCHMARK(BM_BigEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigPlainGdal)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
