/*
 * Reads one band's values through the engine's raster interfaces, in two ways. Both functions
 * check the raster and fetch the band with access, then drop no-data and NaN cells with counts.
 * eachCell serves the full-resolution passes: the search for distinct values, and the least and
 * greatest that complete a thinned sample.
 */
#include "engine/formats/raster/RasterBandValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace kv::engine {

namespace {
struct BandAccess {
    kv::com::ComPtr<IRasterBand> band;
    int32_t columns = 0, rows = 0;
    std::optional<double> noData;
};

// Fills a for a 1-based band, while IRaster::band counts from 0. False means that a must not be
// read from.
bool access(IUnknown* raster, int32_t band, BandAccess& a)
{
    auto r = kv::com::query<IRaster>(raster);
    auto d = kv::com::query<IRasterDataset>(raster);
    if (!r || !d || band < 1 || band > r->bandCount()) return false;
    a.band = r->band(band - 1);
    a.columns = d->columns();
    a.rows = d->rows();
    a.noData = a.band ? a.band->noData() : std::nullopt;
    return a.band && a.columns > 0 && a.rows > 0;
}

bool counts(const BandAccess& a, double v) { return !std::isnan(v) && !(a.noData && v == *a.noData); }

// Every cell at full resolution, strip by strip of about a million cells;
// visit returns false to stop early.
template <class Visit>
bool eachCell(const BandAccess& a, Visit visit)
{
    // A raster 5000 columns wide is read 209 rows at a time (1048576 / 5000). At least one row is
    // taken, however wide the raster.
    const int32_t strip = std::max<int32_t>(1, std::min<int32_t>(a.rows, (1 << 20) / std::max(1, a.columns)));
    std::vector<double> cells;
    for (int32_t row = 0; row < a.rows; row += strip) {
        const int32_t n = std::min(strip, a.rows - row);
        a.band->read(0, row, a.columns, n, a.columns, n, cells);
        for (double v : cells)
            if (counts(a, v) && !visit(v)) return false;
    }
    return true;
}
}  // namespace

bool distinctBandValues(IUnknown* raster, int32_t band, size_t limit, std::vector<double>& out)
{
    out.clear();
    BandAccess a;
    if (!access(raster, band, a)) return false;
    std::set<double> seen;
    // Stops at the first new value beyond the limit: with limit 2, the third distinct value ends
    // the reading and out stays empty.
    if (!eachCell(a, [&](double v) { return !(seen.insert(v).second && seen.size() > limit); })) return false;
    out.assign(seen.begin(), seen.end());
    return true;
}

std::vector<double> sampleBandValues(IUnknown* raster, int32_t band, int64_t maxCells)
{
    std::vector<double> out;
    BandAccess a;
    if (!access(raster, band, a) || maxCells <= 0) return out;
    const double all = static_cast<double>(a.columns) * a.rows;
    // The root spreads the thinning over both axes: 4000 x 1000 cells with maxCells 1000000 give
    // 0.5, hence a grid of 2000 x 500.
    const double shrink = all > static_cast<double>(maxCells) ? std::sqrt(static_cast<double>(maxCells) / all) : 1.0;
    const int32_t bc = std::max<int32_t>(1, static_cast<int32_t>(a.columns * shrink));
    const int32_t br = std::max<int32_t>(1, static_cast<int32_t>(a.rows * shrink));
    std::vector<double> cells;
    a.band->read(0, 0, a.columns, a.rows, bc, br, cells);
    out.reserve(cells.size() + 2);
    for (double v : cells)
        if (counts(a, v)) out.push_back(v);
    if (shrink < 1.0) {
        // A thinned grid steps over cells: the least and greatest are read in
        // full and join the sample, so that classes made from it reach every cell.
        double least = std::numeric_limits<double>::infinity(), greatest = -least;
        eachCell(a, [&](double v) {
            least = std::min(least, v);
            greatest = std::max(greatest, v);
            return true;
        });
        // Fails when no cell counted, as least is then still infinity and greatest minus infinity.
        if (least <= greatest) {
            out.push_back(least);
            out.push_back(greatest);
        }
    }
    return out;
}

}  // namespace kv::engine
