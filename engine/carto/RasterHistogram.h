#pragma once
// Histograms of raster bands and the stretch that spreads a band's cells
// evenly over the colours (histogram equalisation).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carto/IRasterLayer.h"

namespace kv::engine {

// One bin per whole number from trunc(minimum): trunc(maximum - minimum + 1)
// bins, cell v counted in bin trunc(v) - trunc(minimum). A cell whose bin
// lies outside them (a value outside the range, or past the last bin of a
// fractional range) is left out. No bins for a range that gives none or more
// than kMaxHistogramBins.
inline constexpr int64_t kMaxHistogramBins = int64_t{1} << 20;
std::vector<uint32_t> histogramBins(const double* cells, size_t count, double minimum, double maximum);

// Bin i (the value trunc(minimum) + i) goes to 255 times the share of the
// cells in bins 0 to i. None for bins without cells.
std::vector<RasterCurvePoint> equalisingCurve(const std::vector<uint32_t>& bins, double minimum);

// The bins of band (from 1) of the raster file over its statistics' range,
// read a row at a time; the range is returned in minimum and maximum.
// E_FAIL naming the file when it cannot be read.
std::vector<uint32_t> rasterBandHistogram(const std::string& path, int32_t band, double* minimum, double* maximum);

}  // namespace kv::engine
