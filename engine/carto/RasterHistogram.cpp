/*
 * Counts raster cells into bins one whole number wide and turns such counts into an equalising
 * curve. Cells come from memory in histogramBins and from a file in rasterBandHistogram, but both
 * size their bins with binCount and fill them through countInto, so one bin rule holds for both.
 * The bins carry no values themselves, so equalisingCurve must be given the minimum they were made
 * with.
 */
#include "engine/carto/RasterHistogram.h"

#include <cmath>
#include <memory>

#include <gdal_priv.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

// Whole bin count of a range, 0 when it has none or too many.
int64_t binCount(double minimum, double maximum)
{
    // A range of 0.5 to 3.2 gives trunc(3.7) = 3 bins, for the values 0, 1 and 2.
    const double n = std::trunc(maximum - minimum + 1);
    // Written as a negation so that NaN also gives 0. Both limits are tested before the cast,
    // which a huge value would overflow.
    if (!(n >= 1) || n > double(kMaxHistogramBins)) return 0;
    return static_cast<int64_t>(n);
}

void countInto(std::vector<uint32_t>& bins, const double* cells, size_t count, double minimum)
{
    // For no bins, size() - 1 below would wrap to a huge last bin.
    if (bins.empty()) return;
    const double first = std::trunc(minimum);
    const double last = double(bins.size() - 1);
    for (size_t j = 0; j < count; ++j) {
        // Truncation goes towards zero: with a minimum of -2.5 the first bin is -2, and -0.9 and
        // 0.9 both fall in bin 2.
        const double bin = std::trunc(cells[j]) - first;
        if (bin >= 0 && bin <= last) ++bins[static_cast<size_t>(bin)];  // NaN fails both
    }
}

}  // namespace

std::vector<uint32_t> histogramBins(const double* cells, size_t count, double minimum, double maximum)
{
    std::vector<uint32_t> bins(static_cast<size_t>(binCount(minimum, maximum)), 0u);
    countInto(bins, cells, count, minimum);
    return bins;
}

std::vector<RasterCurvePoint> equalisingCurve(const std::vector<uint32_t>& bins, double minimum)
{
    double total = 0;
    for (uint32_t b : bins) total += b;
    std::vector<RasterCurvePoint> curve;
    if (!(total > 0)) return curve;
    const double first = std::trunc(minimum);
    double upTo = 0;
    curve.reserve(bins.size());
    for (size_t i = 0; i < bins.size(); ++i) {
        // Bins 1, 3, 0, 4 give 31.875, 127.5, 127.5 and 255: an empty bin repeats the level before
        // it.
        upTo += bins[i];
        curve.push_back({first + double(i), 255.0 * upTo / total});
    }
    return curve;
}

std::vector<uint32_t> rasterBandHistogram(const std::string& path, int32_t band, double* minimum, double* maximum)
{
    // Through the program's one opening: pipes and devices are refused there.
    const kv::engine::GdalDatasetPtr ds = kv::engine::openGdalDataset(path, GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (!ds) throw kv::com::ComError(E_FAIL, IRasterStretchCurve::iid, "The raster \"" + path + "\" cannot be read.");
    if (band < 1 || band > ds->GetRasterCount())
        throw kv::com::ComError(E_INVALIDARG, IRasterStretchCurve::iid,
                                "The raster \"" + path + "\" has no band " + std::to_string(band) + ".");
    GDALRasterBand* b = ds->GetRasterBand(band);
    double mn = 0, mx = 0, mean = 0, sd = 0;
    // Approximate statistics are accepted, so the band may hold cells outside this range;
    // countInto leaves those out.
    if (b->GetStatistics(TRUE, TRUE, &mn, &mx, &mean, &sd) != CE_None)
        throw kv::com::ComError(E_FAIL, IRasterStretchCurve::iid, "The statistics of \"" + path + "\" cannot be computed.");
    *minimum = mn;
    *maximum = mx;
    std::vector<uint32_t> bins(static_cast<size_t>(binCount(mn, mx)), 0u);
    if (bins.empty()) return bins;
    int hasNoData = 0;
    const double noData = b->GetNoDataValue(&hasNoData);
    const int w = b->GetXSize(), h = b->GetYSize();
    std::vector<double> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        if (b->RasterIO(GF_Read, 0, y, w, 1, row.data(), w, 1, GDT_Float64, 0, 0) != CE_None)
            throw kv::com::ComError(E_FAIL, IRasterStretchCurve::iid, "The raster \"" + path + "\" cannot be read.");
        // Cells without data are no cells of the histogram.
        if (hasNoData)
            for (double& v : row)
                if (v == noData) v = std::nan("");
        // Cells turned into NaN above fail both bin tests and are not counted.
        countInto(bins, row.data(), row.size(), mn);
    }
    return bins;
}

}  // namespace kv::engine
