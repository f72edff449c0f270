// Clipping and masking a raster with a polygon, strip by strip: the polygon is
// burnt into a mask per strip, so memory stays bounded by the strip.
#include <gdal_alg.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/raster/RasterBlocks.h"
#include "engine/raster/RasterOperations.h"

namespace kv::raster {
namespace {

using namespace detail;

// The value marking cut-away cells when the band has none of its own.
double fillValueFor(GDALDataType type)
{
    // The type passed in is that of band 1. Int16 yields -32768 and Byte, like the other types not
    // listed, yields 0. The floating types take the negated maximum because numeric_limits min()
    // would be the smallest positive number there, not the lowest one.
    switch (type) {
    case GDT_Int16: return std::numeric_limits<int16_t>::min();
    case GDT_Int32: return std::numeric_limits<int32_t>::min();
    case GDT_Float32: return -FLT_MAX;
    case GDT_Float64: return -DBL_MAX;
    default: return 0;
    }
}

// The polygon in the raster's coordinates, or an error.
std::unique_ptr<OGRGeometry> shapeForRaster(const std::string& wkt, const std::string& shapeSrsWkt,
                                            const std::string& rasterSrsWkt, const std::string& input,
                                            std::string& error)
{
    // createFromWkt hands over a geometry the caller must free, so it goes into the unique_ptr as
    // soon as it is known to exist.
    OGRGeometry* parsed = nullptr;
    if (OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &parsed) != OGRERR_NONE || !parsed) {
        error = "The clipping shape for \"" + input + "\" is not a valid geometry.";
        return nullptr;
    }
    std::unique_ptr<OGRGeometry> shape(parsed);
    // Points and lines have a dimension below 2 and are refused. An empty polygon still reports
    // dimension 2, so emptiness needs its own test.
    if (shape->getDimension() != 2 || shape->IsEmpty()) {
        error = "The clipping shape for \"" + input + "\" is not an area.";
        return nullptr;
    }
    if (shapeSrsWkt.empty() || rasterSrsWkt.empty()) return shape;
    OGRSpatialReference from, to;
    // Keeps x as easting or longitude and y as northing or latitude, the order the geotransform
    // uses. Without it GDAL would follow the axis order of the authority, and a latitude-first
    // system such as EPSG:4326 would swap the shape's coordinates.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Equal systems need no transformation. Text that cannot be parsed is treated like missing
    // text: the shape is used with the coordinates it has.
    if (from.importFromWkt(shapeSrsWkt.c_str()) != OGRERR_NONE || to.importFromWkt(rasterSrsWkt.c_str()) != OGRERR_NONE ||
        from.IsSame(&to))
        return shape;
    std::unique_ptr<OGRCoordinateTransformation> transform(OGRCreateCoordinateTransformation(&from, &to));
    if (!transform || shape->transform(transform.get()) != OGRERR_NONE) {
        error = "The clipping shape cannot be brought into the coordinate system of \"" + input + "\".";
        return nullptr;
    }
    return shape;
}

// The cell window [x0, x1) x [y0, y1) of the raster that the envelope covers.
bool envelopeWindow(const Grid& grid, const OGREnvelope& env, int& x0, int& y0, int& x1, int& y1)
{
    // The inverse transform leads from map coordinates to fractional columns and rows.
    double inv[6];
    if (!GDALInvGeoTransform(const_cast<double*>(grid.transform), inv)) return false;
    double cs[4], rs[4];
    // All four corners are converted because a rotated raster turns the envelope into a slanted
    // box, and because in a north-up raster the smallest row comes from MaxY, not MinY.
    const double xs[4] = {env.MinX, env.MaxX, env.MinX, env.MaxX}, ys[4] = {env.MinY, env.MinY, env.MaxY, env.MaxY};
    for (int i = 0; i < 4; ++i) {
        cs[i] = inv[0] + xs[i] * inv[1] + ys[i] * inv[2];
        rs[i] = inv[3] + xs[i] * inv[4] + ys[i] * inv[5];
    }
    // A shape edge that lies on a cell edge up to rounding (after a projection)
    // takes no extra row or column.
    constexpr double eps = 1e-3;
    // With eps a minimum of 2.9998 gives column 3 instead of 2, and a maximum of 7.0004 gives 7
    // instead of 8. A cell lost this way overlaps the envelope by at most a thousandth of its
    // size, so its centre was outside the shape anyway.
    const double cMin = std::floor(*std::min_element(cs, cs + 4) + eps);
    const double cMax = std::ceil(*std::max_element(cs, cs + 4) - eps);
    const double rMin = std::floor(*std::min_element(rs, rs + 4) + eps);
    const double rMax = std::ceil(*std::max_element(rs, rs + 4) - eps);
    // Clamping comes before the cast because converting a double beyond the range of int is
    // undefined. An envelope wholly to one side collapses to an empty window: with width 100,
    // columns 120 to 150 both become 100 and the function returns false.
    x0 = static_cast<int>(std::clamp(cMin, 0.0, static_cast<double>(grid.width)));
    x1 = static_cast<int>(std::clamp(cMax, 0.0, static_cast<double>(grid.width)));
    y0 = static_cast<int>(std::clamp(rMin, 0.0, static_cast<double>(grid.height)));
    y1 = static_cast<int>(std::clamp(rMax, 0.0, static_cast<double>(grid.height)));
    return x1 > x0 && y1 > y0;
}

// Burns the shape (1) into mask, the cells of rows [row, row + rows) of grid
// whose centres it holds.
bool burnMask(const Grid& grid, int row, int rows, OGRGeometry* shape, std::vector<unsigned char>& mask)
{
    // A one-band raster in memory, as wide as the grid and as high as the strip. Its cells start
    // at 0, so whatever the shape does not reach stays 0.
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    kv::engine::GdalDatasetPtr strip(mem ? mem->Create("", grid.width, rows, 1, GDT_Byte, nullptr) : nullptr);
    if (!strip) return false;
    double gt[6];
    std::copy(grid.transform, grid.transform + 6, gt);
    // Moves the origin down by row rows so that the strip lies where its cells lie in the grid.
    // With an origin y of 1000 and a row step of -2, row 50 starts at 900.
    gt[0] += row * grid.transform[2];
    gt[3] += row * grid.transform[5];
    strip->SetGeoTransform(gt);
    int band = 1;
    double burn = 1;
    OGRGeometryH geometry = OGRGeometry::ToHandle(shape);
    // Passing no options leaves GDAL's default rule, which burns a cell by its centre; the option
    // for all touched cells would widen the mask. Passing no transformer makes it use the strip's
    // own geotransform.
    if (GDALRasterizeGeometries(GDALDataset::ToHandle(strip.get()), 1, &band, 1, &geometry, nullptr, nullptr, &burn,
                                nullptr, nullptr, nullptr) != CE_None)
        return false;
    mask.resize(static_cast<size_t>(grid.width) * rows);
    return strip->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, grid.width, rows, mask.data(), grid.width, rows, GDT_Byte,
                                             0, 0, nullptr) == CE_None;
}

}  // namespace

// The shape and the window are settled before the output is created, so unsuitable input ends the
// run early. Any later return without commit() lets the destructor of out remove the temporary
// file.
OperationResult ClipRaster(const std::string& input, const std::string& polygonWkt, const std::string& shapeSrsWkt,
                           ClipSide side, const std::string& output, const Progress& progress)
{
    Input in = openInput(input);
    if (!in.dataset) return failure(in.error);
    GDALDataset* ds = in.dataset.get();
    const Grid source = gridOf(ds);
    std::string error;
    std::unique_ptr<OGRGeometry> shape = shapeForRaster(polygonWkt, shapeSrsWkt, source.projection, input, error);
    if (!shape) return failure(error);

    // Inside keeps only the cells under the shape's envelope.
    int x0 = 0, y0 = 0, x1 = source.width, y1 = source.height;
    // Outside skips this and keeps the whole raster as its window.
    if (side == ClipSide::Inside) {
        OGREnvelope env;
        shape->getEnvelope(&env);
        if (!envelopeWindow(source, env, x0, y0, x1, y1))
            return failure("The clipping shape does not overlap the raster \"" + input + "\".");
    }
    Grid grid = source;
    grid.width = x1 - x0;
    grid.height = y1 - y0;
    // The origin moves by whole cells, so cells are copied without resampling. With an origin x of
    // 500, a cell width of 10 and x0 of 3, the new origin x is 530.
    grid.transform[0] = source.transform[0] + x0 * source.transform[1] + y0 * source.transform[2];
    grid.transform[3] = source.transform[3] + x0 * source.transform[4] + y0 * source.transform[5];

    const int bands = ds->GetRasterCount();
    const GDALDataType type = ds->GetRasterBand(1)->GetRasterDataType();
    GeoTiffOutput out;
    if (!out.create(output, grid, bands, type, error)) return failure(error);
    std::vector<double> fill(bands);
    for (int b = 0; b < bands; ++b) {
        // The fill value is also recorded as the band's no-data value, so cut-away cells read the
        // same as cells that were missing before.
        int has = 0;
        const double value = ds->GetRasterBand(b + 1)->GetNoDataValue(&has);
        fill[b] = has ? value : fillValueFor(type);
        out.setNoData(b + 1, fill[b]);
    }

    const unsigned char keep = side == ClipSide::Inside ? 1 : 0;
    const int rowsPerStrip = stripRows(grid.width, bands * 2 + 1);
    std::vector<unsigned char> mask;
    std::vector<double> cells;
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        // The last strip may be shorter: 250 rows in strips of 100 give 100, 100 and 50.
        const int rows = std::min(rowsPerStrip, grid.height - first);
        const size_t count = static_cast<size_t>(rows) * grid.width;
        // The row here counts from the top of the cropped grid, whose origin is already shifted,
        // while the read below addresses the source and therefore adds x0 and y0.
        if (!burnMask(grid, first, rows, shape.get(), mask))
            return failure(kv::engine::lastGdalError("Cannot cut the raster \"" + input + "\"") + ".");
        cells.resize(count * bands);
        // A null band list reads the bands in order, and zero spacings pack them band after band,
        // the layout writeRows expects.
        if (ds->RasterIO(GF_Read, x0, y0 + first, grid.width, rows, cells.data(), grid.width, rows, GDT_Float64, bands,
                         nullptr, 0, 0, 0, nullptr) != CE_None)
            return failure(readError(input));
        for (int b = 0; b < bands; ++b) {
            double* band = cells.data() + static_cast<size_t>(b) * count;
            // The mask has one byte per cell in the same row order as a band. Inside (keep 1)
            // overwrites cells whose mask is 0, Outside (keep 0) those whose mask is 1.
            for (size_t c = 0; c < count; ++c)
                if ((mask[c] != 0) != (keep != 0)) band[c] = fill[b];
        }
        if (!out.writeRows(first, rows, GDT_Float64, cells.data(), error)) return failure(error);
    }
    // The last chance to cancel: commit() replaces the file at the output path.
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

}  // namespace kv::raster
