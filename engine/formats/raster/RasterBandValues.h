#pragma once
// The values of one band of a raster, for classifying it: every distinct
// value up to a limit, or an even sample of the cells.
#include <cstdint>
#include <vector>

#include "engine/data/IRaster.h"

namespace kv::engine {

// The distinct values of band (1-based) in ascending order, read strip by
// strip at full resolution. No-data and NaN cells are left out. False (out
// empty) when the band has more than limit of them or cannot be read.
bool distinctBandValues(IUnknown* raster, int32_t band, size_t limit, std::vector<double>& out);

// The band's values on a grid of about maxCells cells spread over the whole
// raster (all cells of a smaller one), with the band's least and greatest
// values added when the grid is thinner than the raster; no-data and NaN
// cells left out.
std::vector<double> sampleBandValues(IUnknown* raster, int32_t band, int64_t maxCells);

}  // namespace kv::engine
