/*
 * Finds the cell under a map point and copies the square of cells around it into a grid of fixed
 * size. The grid starts out all NaN and invalid; the part of the square that overlaps the raster
 * is then read in one call, and its usable cells are moved to their places in the grid. Near or
 * beyond an edge the result therefore keeps its full size, with gaps.
 */
#include "engine/formats/raster/RasterNeighbourhood.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

bool readCellNeighbourhood(IUnknown* raster, int32_t bandIndex, double x, double y, int32_t radius,
                           CellNeighbourhood& out)
{
    auto dataset = kv::com::query<IRasterDataset>(raster);
    auto bands = kv::com::query<IRaster>(raster);
    if (!dataset || !bands || radius < 0) return false;
    const std::array<double, 6> gt = dataset->geoTransform();
    int64_t column = 0, row = 0;
    if (!mapPointToCell(gt.data(), x, y, column, row)) return false;
    auto band = bands->band(bandIndex);
    const int32_t side = 2 * radius + 1;
    out.column = column;
    out.row = row;
    out.radius = radius;
    out.values.assign(size_t(side) * size_t(side), std::numeric_limits<double>::quiet_NaN());
    out.valid.assign(out.values.size(), 0);
    // The part of the square inside the raster.
    const int64_t c0 = std::max<int64_t>(column - radius, 0), r0 = std::max<int64_t>(row - radius, 0);
    const int64_t c1 = std::min<int64_t>(column + radius, dataset->columns() - 1);
    const int64_t r1 = std::min<int64_t>(row + radius, dataset->rows() - 1);
    // Square and raster do not meet: still a success, with every cell invalid.
    if (c0 > c1 || r0 > r1) return true;
    std::vector<double> cells;
    const auto w = static_cast<int32_t>(c1 - c0 + 1), h = static_cast<int32_t>(r1 - r0 + 1);
    band->read(static_cast<int32_t>(c0), static_cast<int32_t>(r0), w, h, w, h, cells);
    const std::optional<double> nodata = band->noData();
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const double v = cells[size_t(j) * size_t(w) + size_t(i)];
            if (std::isnan(v) || (nodata && v == *nodata)) continue;
            // With radius 1 around column 0, row 0, the first cell read lands at (0 + 1) * 3 + (0
            // + 1) = 4, the middle of the nine.
            const size_t at = size_t(r0 + j - (row - radius)) * size_t(side) + size_t(c0 + i - (column - radius));
            out.values[at] = v;
            out.valid[at] = 1;
        }
    return true;
}

}  // namespace kv::engine
