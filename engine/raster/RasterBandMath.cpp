// Band stacking, NDVI, colour map to RGB and difference, strip by strip.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "engine/raster/RasterBlocks.h"
#include "engine/raster/RasterOperations.h"

namespace kv::raster {
namespace {

using namespace detail;

// Gives the method's name as the -r option of GDAL's warper expects it, where majority is called
// "mode".
const char* warpResampling(Resampling method)
{
    switch (method) {
    case Resampling::Bilinear: return "bilinear";
    case Resampling::Cubic: return "cubic";
    case Resampling::Majority: return "mode";
    // Nearest leaves the switch for the shared return below, which also catches a value outside
    // the enumeration.
    case Resampling::Nearest: break;
    }
    return "near";
}

// Float results of the band math mark missing cells with this value.
constexpr float kFloatNoData = -FLT_MAX;

// GDAL converts the cells to the requested type while reading. The buffer must hold rows times
// width values of that type, packed without gaps; false means the read failed and the buffer must
// not be used.
bool readRows(GDALRasterBand* band, int first, int rows, int width, GDALDataType type, void* buffer)
{
    return band->RasterIO(GF_Read, 0, first, width, rows, buffer, width, rows, type, 0, 0, nullptr) == CE_None;
}

struct BandNoData {
    bool has = false;
    double value = 0;
};
// The flag matters because 0 is a valid no-data value and cannot stand for "none".
BandNoData noDataOf(GDALRasterBand* band)
{
    int has = 0;
    const double value = band->GetNoDataValue(&has);
    return {has != 0, value};
}

std::string bandsText(int count) { return count == 1 ? "1 band" : std::to_string(count) + " bands"; }

// Common last step of stacking and exporting: copies the bands, in the given order, to one new
// GeoTIFF. Each band must already have the grid's width and height, and the datasets that own the
// bands must stay open until this returns.
OperationResult copyBands(const std::vector<GDALRasterBand*>& bands, GDALDataType type, const Grid& grid,
                          const std::string& source, const std::string& output, const Progress& progress)
{
    GeoTiffOutput out;
    std::string error;
    if (!out.create(output, grid, static_cast<int>(bands.size()), type, error)) return failure(error);
    // The vector counts from 0 and GDAL's bands from 1, hence the added 1.
    for (size_t b = 0; b < bands.size(); ++b)
        if (const BandNoData nd = noDataOf(bands[b]); nd.has) out.setNoData(static_cast<int>(b) + 1, nd.value);
    // A single band keeps its colours.
    if (bands.size() == 1 && bands[0]->GetColorTable())
        out.dataset()->GetRasterBand(1)->SetColorTable(bands[0]->GetColorTable());

    const size_t cellBytes = GDALGetDataTypeSizeBytes(type);
    // One strip holds all bands at once, so the number of bands counts towards its size.
    const int rowsPerStrip = stripRows(grid.width, static_cast<int>(bands.size()));
    std::vector<unsigned char> buffer;
    // With 1000 columns and 3 bands a strip has 349 rows, so 800 rows are copied as 349, 349 and
    // 102.
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        // Leaving early is enough to clean up: the destructor of out removes the temporary file,
        // and the file at output is not touched before commit.
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - first);
        // The bands lie one after another in the buffer, each as a full block of rows, which is
        // the layout writeRows expects. Band b therefore starts at b times bandBytes, and the
        // size_t cast keeps the product from overflowing an int.
        const size_t bandBytes = static_cast<size_t>(rows) * grid.width * cellBytes;
        buffer.resize(bandBytes * bands.size());
        for (size_t b = 0; b < bands.size(); ++b)
            if (!readRows(bands[b], first, rows, grid.width, type, buffer.data() + b * bandBytes))
                return failure(readError(source));
        if (!out.writeRows(first, rows, type, buffer.data(), error)) return failure(error);
    }
    // Last chance to cancel, since commit replaces the output file.
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

}  // namespace

Resampling ResamplingFromSetting(int method)
{
    // The range is checked before the cast, so a stored setting such as -1 or 4 becomes Nearest
    // instead of an invalid enumerator.
    return method >= 0 && method <= 3 ? static_cast<Resampling>(method) : Resampling::Nearest;
}

// The first raster sets the grid, and the others are placed on it with the chosen method. The
// output has the bands of the first input, then those of the second, and so on.
OperationResult StackBands(const std::vector<std::string>& inputs, Resampling method, const std::string& output,
                           const Progress& progress)
{
    if (inputs.empty()) return failure("No raster to stack.");
    // Must be declared before placed: a placed dataset is either the opened one itself or a warped
    // view that reads from it, so the views have to be destroyed first.
    std::vector<Input> opened;
    for (const std::string& path : inputs) {
        opened.push_back(openInput(path));
        if (!opened.back().dataset) return failure(opened.back().error);
    }
    const Grid grid = gridOf(opened.front().dataset.get());
    std::vector<OnGrid> placed;
    std::vector<GDALRasterBand*> bands;
    GDALDataType type = GDT_Unknown;
    for (size_t i = 0; i < opened.size(); ++i) {
        placed.push_back(onGrid(opened[i].dataset.get(), inputs[i], grid, warpResampling(method)));
        // Stops at the first raster that cannot be placed; no output has been created yet.
        if (!placed.back().dataset) return failure(placed.back().error);
        for (int b = 1; b <= placed.back().dataset->GetRasterCount(); ++b) {
            GDALRasterBand* band = placed.back().dataset->GetRasterBand(b);
            bands.push_back(band);
            // The output has one type for all bands, so it is widened until it can hold each of
            // them: Byte with Int16 gives Int16. GDT_Unknown only marks that no band has been seen
            // yet.
            type = type == GDT_Unknown ? band->GetRasterDataType() : GDALDataTypeUnion(type, band->GetRasterDataType());
        }
    }
    return copyBands(bands, type, grid, inputs.front(), output, progress);
}

// Copies the raster on its own grid, so no cell is resampled. Bands of different types are widened
// to a common one, as in StackBands.
OperationResult ExportRaster(const std::string& input, const std::string& output, const Progress& progress)
{
    Input in = openInput(input);
    if (!in.dataset) return failure(in.error);
    std::vector<GDALRasterBand*> bands;
    GDALDataType type = GDT_Unknown;
    for (int b = 1; b <= in.dataset->GetRasterCount(); ++b) {
        bands.push_back(in.dataset->GetRasterBand(b));
        type = type == GDT_Unknown ? bands.back()->GetRasterDataType() : GDALDataTypeUnion(type, bands.back()->GetRasterDataType());
    }
    if (bands.empty()) return failure("The raster \"" + input + "\" has no band to export.");
    return copyBands(bands, type, gridOf(in.dataset.get()), input, output, progress);
}

// Exports the part of the raster inside the window, cut into the given number of columns and rows.
// The window becomes a grid like any other, and onGrid does the clipping and resampling.
OperationResult ExportRasterOnGrid(const std::string& input, const ExportGrid& window, const std::string& output,
                                   const Progress& progress)
{
    // The extent tests are written as negated comparisons so that a NaN edge, for which every
    // comparison is false, is refused too. The count tests also keep the divisions below from
    // dividing by zero.
    if (window.columns < 1 || window.rows < 1 || !(window.right > window.left) || !(window.top > window.bottom))
        return failure("The export of \"" + input + "\" needs an extent with at least one column and one row.");
    Input in = openInput(input);
    if (!in.dataset) return failure(in.error);
    Grid grid;
    grid.width = window.columns;
    grid.height = window.rows;
    // GDAL's order: left edge, cell width, 0, top edge, 0, and a negative row height because rows
    // run downwards. An extent from 0 to 100 in 50 columns and from 60 down to 0 in 30 rows gives
    // cells of 2 by -2.
    const double transform[6] = {window.left, (window.right - window.left) / window.columns, 0,
                                 window.top,  0, -(window.top - window.bottom) / window.rows};
    std::copy(std::begin(transform), std::end(transform), grid.transform);
    grid.hasTransform = true;
    // Without a projection of its own, the window's coordinates are taken to be in the raster's
    // system.
    grid.projection = window.projection.empty() ? gridOf(in.dataset.get()).projection : window.projection;
    // Nearest neighbour copies existing cell values and blends none, so class codes and colour
    // table indexes stay meaningful.
    OnGrid placed = onGrid(in.dataset.get(), input, grid, "near");
    if (!placed.dataset) return failure(placed.error);
    std::vector<GDALRasterBand*> bands;
    GDALDataType type = GDT_Unknown;
    for (int b = 1; b <= placed.dataset->GetRasterCount(); ++b) {
        bands.push_back(placed.dataset->GetRasterBand(b));
        type = type == GDT_Unknown ? bands.back()->GetRasterDataType() : GDALDataTypeUnion(type, bands.back()->GetRasterDataType());
    }
    if (bands.empty()) return failure("The raster \"" + input + "\" has no band to export.");
    return copyBands(bands, type, grid, input, output, progress);
}

// Checks the two band settings against a band count without opening a file; an empty text means
// they can be used. Bands count from 1, so red 3 and infrared 4 pass for four bands but not for
// three.
std::string NdviBandProblem(int bandCount, int redBand, int infraredBand)
{
    if (redBand < 1 || redBand > bandCount || infraredBand < 1 || infraredBand > bandCount || redBand == infraredBand)
        return "Invalid red band or infrared band, please check Settings.";
    return {};
}

// Computes (infrared - red) / (infrared + red) for each cell. The infrared raster sets the grid
// and the red one is placed on it, so the two bands may come from files with different cell sizes
// or extents.
OperationResult Ndvi(const BandRef& infrared, const BandRef& red, const std::string& output, const Progress& progress)
{
    Input ir = openInput(infrared.path);
    if (!ir.dataset) return failure(ir.error);
    Input rd = openInput(red.path);
    if (!rd.dataset) return failure(rd.error);
    // Both band numbers are checked against the opened files before GetRasterBand is called with
    // them. The role only serves the message.
    for (const auto& [ref, in, role] : {std::tuple{&infrared, &ir, "infrared"}, std::tuple{&red, &rd, "red"}}) {
        const int count = in->dataset->GetRasterCount();
        if (ref->band < 1 || ref->band > count)
            return failure("The " + std::string(role) + " band " + std::to_string(ref->band) + " is missing: \"" +
                           ref->path + "\" has " + bandsText(count) + ".");
    }
    // A band compared with itself would give 0 wherever there is data, so this is reported rather
    // than computed.
    if (infrared.path == red.path && infrared.band == red.band)
        return failure("The red and the infrared band are the same band " + std::to_string(red.band) + " of \"" +
                       red.path + "\".");
    const Grid grid = gridOf(ir.dataset.get());
    // Bilinear suits measured values: red cells that do not line up with the infrared ones are
    // interpolated.
    OnGrid redPlaced = onGrid(rd.dataset.get(), red.path, grid, "bilinear");
    if (!redPlaced.dataset) return failure(redPlaced.error);
    GDALRasterBand* irBand = ir.dataset->GetRasterBand(infrared.band);
    GDALRasterBand* redBand = redPlaced.dataset->GetRasterBand(red.band);
    // Read from the placed red band, because its cells are the ones compared with this value
    // below.
    const BandNoData irNoData = noDataOf(irBand), redNoData = noDataOf(redBand);

    GeoTiffOutput out;
    std::string error;
    if (!out.create(output, grid, 1, GDT_Float32, error)) return failure(error);
    out.setNoData(1, kFloatNoData);
    // Three values per cell: two read and one written.
    const int rowsPerStrip = stripRows(grid.width, 3);
    std::vector<double> a, b;
    std::vector<float> result;
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - first);
        const size_t cells = static_cast<size_t>(rows) * grid.width;
        a.resize(cells);
        b.resize(cells);
        result.resize(cells);
        // Reading as double keeps the sum of two byte cells from wrapping and lets the difference
        // go below zero.
        if (!readRows(irBand, first, rows, grid.width, GDT_Float64, a.data())) return failure(readError(infrared.path));
        if (!readRows(redBand, first, rows, grid.width, GDT_Float64, b.data())) return failure(readError(red.path));
        for (size_t i = 0; i < cells; ++i) {
            const double sum = a[i] + b[i];
            const bool missing = (irNoData.has && a[i] == irNoData.value) || (redNoData.has && b[i] == redNoData.value);
            // Infrared 200 and red 50 give 150 / 250 = 0.6. A sum of 0 has no quotient, so such a
            // cell is marked missing, like one where either input has no data.
            result[i] = missing || sum == 0 ? kFloatNoData : static_cast<float>((a[i] - b[i]) / sum);
        }
        if (!out.writeRows(first, rows, GDT_Float32, result.data(), error)) return failure(error);
    }
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

// Replaces each cell's index with its colour from the table and writes red, green and blue as
// three byte bands.
OperationResult ColormapToRgb(const std::string& input, const std::string& output, const Progress& progress)
{
    Input in = openInput(input);
    if (!in.dataset) return failure(in.error);
    // Band 1 exists, since openInput refuses a raster without bands.
    GDALRasterBand* band = in.dataset->GetRasterBand(1);
    const GDALColorTable* table = band->GetColorTable();
    if (in.dataset->GetRasterCount() != 1 || !table)
        return failure("The raster \"" + input + "\" is not one band with a colour table.");
    // Entries as RGB; values outside the table (and no-data) become black.
    std::vector<GDALColorEntry> colours(table->GetColorEntryCount());
    // The table is turned into RGB once, before the loop, so each cell needs only an array lookup.
    for (size_t i = 0; i < colours.size(); ++i) table->GetColorEntryAsRGB(static_cast<int>(i), &colours[i]);
    const BandNoData nd = noDataOf(band);

    const Grid grid = gridOf(in.dataset.get());
    GeoTiffOutput out;
    std::string error;
    if (!out.create(output, grid, 3, GDT_Byte, error)) return failure(error);
    // Four values per cell: the index and its three colours.
    const int rowsPerStrip = stripRows(grid.width, 4);
    std::vector<int32_t> values;
    std::vector<uint8_t> rgb;
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - first);
        const size_t cells = static_cast<size_t>(rows) * grid.width;
        values.resize(cells);
        // Refills the whole buffer with 0 for each strip; cells skipped below would otherwise keep
        // colours of the strip before.
        rgb.assign(cells * 3, 0);
        if (!readRows(band, first, rows, grid.width, GDT_Int32, values.data())) return failure(readError(input));
        for (size_t i = 0; i < cells; ++i) {
            const int32_t v = values[i];
            // The sign is tested before the cast to an unsigned type. With 256 entries, the values
            // -1 and 256 are both skipped and stay black.
            if (v < 0 || static_cast<size_t>(v) >= colours.size() || (nd.has && v == nd.value)) continue;
            rgb[i] = static_cast<uint8_t>(colours[v].c1);
            // The buffer holds all reds, then all greens, then all blues: in a strip of 1000
            // cells, cell 5 goes to positions 5, 1005 and 2005.
            rgb[cells + i] = static_cast<uint8_t>(colours[v].c2);
            rgb[2 * cells + i] = static_cast<uint8_t>(colours[v].c3);
        }
        if (!out.writeRows(first, rows, GDT_Byte, rgb.data(), error)) return failure(error);
    }
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

// Subtracts the second raster from the first, band by band, on the grid of the first. The order
// matters: cells of 50 and 300 give -250, which the float output can hold.
OperationResult RasterDifference(const std::string& first, const std::string& second, const std::string& output,
                                 const Progress& progress)
{
    Input a = openInput(first);
    if (!a.dataset) return failure(a.error);
    Input b = openInput(second);
    if (!b.dataset) return failure(b.error);
    const int bands = a.dataset->GetRasterCount();
    // Bands are paired by number, so unequal counts are refused before an output is created.
    if (b.dataset->GetRasterCount() != bands)
        return failure("\"" + first + "\" has " + bandsText(bands) + " and \"" + second + "\" has " +
                       bandsText(b.dataset->GetRasterCount()) + ": a difference needs as many bands in both.");
    const Grid grid = gridOf(a.dataset.get());
    // Nearest neighbour, so each difference is taken from a real cell value of the second raster
    // and not from a blend.
    OnGrid placed = onGrid(b.dataset.get(), second, grid, "near");
    if (!placed.dataset) return failure(placed.error);

    GeoTiffOutput out;
    std::string error;
    if (!out.create(output, grid, bands, GDT_Float32, error)) return failure(error);
    std::vector<BandNoData> ndA(bands), ndB(bands);
    bool anyNoData = false;
    for (int i = 0; i < bands; ++i) {
        ndA[i] = noDataOf(a.dataset->GetRasterBand(i + 1));
        ndB[i] = noDataOf(placed.dataset->GetRasterBand(i + 1));
        anyNoData |= ndA[i].has || ndB[i].has;
    }
    // If any input band has a no-data value, all output bands get the marker; otherwise none does,
    // as no cell can then be marked missing.
    if (anyNoData)
        for (int i = 0; i < bands; ++i) out.setNoData(i + 1, kFloatNoData);
    const int rowsPerStrip = stripRows(grid.width, bands * 2);
    std::vector<double> x, y;
    std::vector<float> result;
    for (int row = 0; row < grid.height; row += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(row) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - row);
        const size_t cells = static_cast<size_t>(rows) * grid.width;
        x.resize(cells);
        y.resize(cells);
        result.resize(cells * bands);
        // The two input buffers are reused for each band, while result collects all bands of the
        // strip for a single write.
        for (int i = 0; i < bands; ++i) {
            if (!readRows(a.dataset->GetRasterBand(i + 1), row, rows, grid.width, GDT_Float64, x.data()))
                return failure(readError(first));
            if (!readRows(placed.dataset->GetRasterBand(i + 1), row, rows, grid.width, GDT_Float64, y.data()))
                return failure(readError(second));
            float* target = result.data() + static_cast<size_t>(i) * cells;
            for (size_t c = 0; c < cells; ++c) {
                const bool missing = (ndA[i].has && x[c] == ndA[i].value) || (ndB[i].has && y[c] == ndB[i].value);
                // One missing input cell makes the result missing; subtracting a no-data value
                // would give a number that looks like data.
                target[c] = missing ? kFloatNoData : static_cast<float>(x[c] - y[c]);
            }
        }
        if (!out.writeRows(row, rows, GDT_Float32, result.data(), error)) return failure(error);
    }
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

}  // namespace kv::raster
