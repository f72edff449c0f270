#pragma once
// The cells of a band around the cell under a map point: what the pixel
// viewer shows and what slope and aspect are computed from.
#include <cstdint>
#include <vector>

#include "engine/data/IRaster.h"

namespace kv::engine {

struct CellNeighbourhood {
    // The centre cell (column, row of the raster; may lie outside it).
    int64_t column = 0;
    int64_t row = 0;
    int32_t radius = 0;
    // (2 * radius + 1)^2 values row by row from the top left; valid[i] is 0
    // for cells outside the raster, no-data and NaN cells (value NaN then).
    std::vector<double> values;
    std::vector<uint8_t> valid;

    int32_t side() const { return 2 * radius + 1; }
    bool centreValid() const { return !valid.empty() && valid[valid.size() / 2]; }
    double centre() const { return values[values.size() / 2]; }
};

// Reads the square of side 2 * radius + 1 cells of band (0-based) of raster
// (IRasterDataset, IRaster) centred on the cell under map point x, y (the
// raster's own system) in one window read; only the part inside the raster
// is read. False when the raster lacks those interfaces or its georeference
// is degenerate. A failed read raises the band's error.
bool readCellNeighbourhood(IUnknown* raster, int32_t band, double x, double y, int32_t radius, CellNeighbourhood& out);

}  // namespace kv::engine
