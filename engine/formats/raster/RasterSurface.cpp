#include "engine/formats/raster/RasterSurface.h"

#include "engine/data/IFeature.h"
#include "engine/formats/raster/RasterNeighbourhood.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::engine {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

SurfaceSample surfaceAt(IUnknown* raster, double x, double y)
{
    SurfaceSample s;
    CellNeighbourhood cells;
    if (!readCellNeighbourhood(raster, 0, x, y, 1, cells) || !cells.centreValid()) return s;
    const double e = cells.centre();
    s.elevation = e;
    auto z = [&](int i) { return cells.valid[size_t(i)] ? cells.values[size_t(i)] : e; };
    // a b c / d e f / g h i, the first row being the raster's first.
    const double a = z(0), b = z(1), c = z(2), d = z(3), f = z(5), g = z(6), h = z(7), i = z(8);
    const double perColumn = ((c + 2 * f + i) - (a + 2 * d + g)) / 8;
    const double perRow = ((g + 2 * h + i) - (a + 2 * b + c)) / 8;
    // Per cell -> per map unit: [perColumn perRow] = [dx dy] J with J the
    // georeference's linear part (x = col*gt1 + row*gt2, y = col*gt4 + row*gt5).
    const std::array<double, 6> gt = kv::com::query<IRasterDataset>(raster)->geoTransform();
    const double det = gt[1] * gt[5] - gt[2] * gt[4];
    if (det == 0) return s;
    double dx = (perColumn * gt[5] - perRow * gt[4]) / det;
    double dy = (perRow * gt[1] - perColumn * gt[2]) / det;
    auto dataset = kv::com::query<IVovDataset>(raster);
    auto sr = dataset ? dataset->spatialReference() : kv::com::ComPtr<ISpatialReference>();
    if (sr.query<IGeographicCoordinateSystem>()) {
        // Metres per degree on the mean sphere; per degree of longitude at this latitude.
        const double metresPerDegree = 6371008.8 * kPi / 180;
        dx /= metresPerDegree * std::cos(y * kPi / 180);
        dy /= metresPerDegree;
    }
    s.slope = std::atan(std::hypot(dx, dy));
    if (dx == 0 && dy == 0) s.aspect = -kPi / 180;
    else {
        s.aspect = std::atan2(-dx, -dy);
        if (s.aspect < 0) s.aspect += 2 * kPi;
    }
    return s;
}

}  // namespace kv::engine
