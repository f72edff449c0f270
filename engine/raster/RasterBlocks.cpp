/*
 * Gives the raster operations their common frame: opening inputs, putting them on one grid, and
 * writing the result. An operation opens its inputs, takes a grid from one of them or builds one,
 * and asks onGrid for a view of each raster that has to match it. It then writes strips through
 * GeoTiffOutput, which works on a temporary file beside the target until commit renames it. A run
 * that fails or is cancelled before that leaves the target as it was. GDAL's messages are
 * collected by a trap around the calls and become part of the error text.
 */
#include "engine/raster/RasterBlocks.h"

#include <gdal_utils.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/NumberChars.h"

using kv::engine::GdalDatasetPtr;
using kv::engine::GdalErrorTrap;

namespace kv::raster::detail {

// Callers test only the dataset: when it is null, error says why.
Input openInput(const std::string& path)
{
    kv::engine::ensureGdal();
    GdalErrorTrap trap;
    Input in;
    in.dataset = kv::engine::openGdalDataset(path, GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (!in.dataset) {
        const std::string why = trap.text();
        in.error = "Cannot open the raster \"" + path + "\"" + (why.empty() ? "." : ": " + why + ".");
    } else if (in.dataset->GetRasterCount() < 1) {
        in.error = "The file \"" + path + "\" holds no raster bands.";
        // Dropped so that a file without bands looks like any other failed open.
        in.dataset.reset();
    }
    return in;
}

Grid gridOf(GDALDataset* ds)
{
    Grid g;
    g.width = ds->GetRasterXSize();
    g.height = ds->GetRasterYSize();
    g.hasTransform = ds->GetGeoTransform(g.transform) == CE_None;
    // With 100 rows, the top edge lies at y 100 and the bottom edge at y 0. The flag stays false,
    // so this made-up transform is not written to an output.
    if (!g.hasTransform) {
        // The pixel space the program draws such rasters in (y up).
        const double pixels[6] = {0, 1, 0, static_cast<double>(g.height), 0, -1};
        std::memcpy(g.transform, pixels, sizeof pixels);
    }
    if (const char* wkt = ds->GetProjectionRef()) g.projection = wkt;
    return g;
}

bool sameGrid(const Grid& a, const Grid& b)
{
    if (a.width != b.width || a.height != b.height || a.hasTransform != b.hasTransform) return false;
    for (int i = 0; i < 6; ++i) {
        // The tolerance grows with the number: about 1e-9 for a cell size of 1, but 0.005 for a
        // coordinate of 5,000,000. Rounding in stored coordinates then does not force a needless
        // warp.
        const double tolerance = 1e-9 * std::max({1.0, std::fabs(a.transform[i]), std::fabs(b.transform[i])});
        if (std::fabs(a.transform[i] - b.transform[i]) > tolerance) return false;
    }
    // Equal texts need no parsing, which also covers two rasters without a projection. Different
    // texts may still describe the same system, so they are parsed and compared; one that cannot
    // be parsed counts as different.
    if (a.projection == b.projection) return true;
    OGRSpatialReference sa, sb;
    if (sa.importFromWkt(a.projection.c_str()) != OGRERR_NONE || sb.importFromWkt(b.projection.c_str()) != OGRERR_NONE)
        return false;
    return sa.IsSame(&sb);
}

// Returns the raster itself when it already lies on the grid, else a warped view of it. In both
// cases ds must stay open as long as the result is used; owned is set only for the view.
OnGrid onGrid(GDALDataset* ds, const std::string& path, const Grid& grid, const char* resampling)
{
    OnGrid out;
    if (sameGrid(gridOf(ds), grid)) {
        out.dataset = ds;
        return out;
    }
    // The corner opposite the origin follows from the transform: 100 columns of 2 and 50 rows of
    // -2 from (0, 100) end at (200, 0). The warper wants the smaller y first, hence min and max.
    const double left = grid.transform[0], top = grid.transform[3];
    const double right = left + grid.width * grid.transform[1] + grid.height * grid.transform[2];
    const double bottom = top + grid.width * grid.transform[4] + grid.height * grid.transform[5];
    auto number = [](double v) { return kv::com::doubleToChars(v); };
    std::vector<std::string> args = {"-of", "VRT", "-r", resampling, "-te", number(left),
                                     number(std::min(top, bottom)), number(right), number(std::max(top, bottom)),
                                     "-ts", std::to_string(grid.width), std::to_string(grid.height)};
    if (!grid.projection.empty()) {
        args.push_back("-t_srs");
        args.push_back(grid.projection);
    }
    // These pointers refer into the strings of args, so args must not change from here until the
    // options are built. GDAL finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GdalErrorTrap trap;
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    GDALDatasetH source = GDALDataset::ToHandle(ds);
    int usageError = 0;
    // A VRT needs no file name and holds only the recipe; cells are resampled when their rows are
    // read.
    GDALDatasetH warped = options ? GDALWarp("", nullptr, 1, &source, options, &usageError) : nullptr;
    if (options) GDALWarpAppOptionsFree(options);
    if (!warped) {
        const std::string why = trap.text();
        out.error = "Cannot put the raster \"" + path + "\" on the grid of the first raster" +
                    (why.empty() ? "." : ": " + why + ".");
        return out;
    }
    out.owned.reset(GDALDataset::FromHandle(warped));
    out.dataset = out.owned.get();
    return out;
}

// After a successful commit there is nothing left to remove, so this only clears up abandoned
// outputs.
GeoTiffOutput::~GeoTiffOutput() { discard(); }

bool GeoTiffOutput::create(const std::string& output, const Grid& grid, int bands, GDALDataType type,
                           std::string& error)
{
    kv::engine::ensureGdal();
    output_ = output;
    width_ = grid.width;
    // The temporary file lies in the target's folder because rename works only within one file
    // system. mkstemp replaces the X's in place, so pattern then holds the real name.
    std::string pattern = output + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "Cannot create a file beside \"" + output + "\": " + std::strerror(errno) + ".";
        return false;
    }
    ::close(fd);
    temporary_ = pattern;
    GDALDriver* driver = kv::engine::gdalDriverNamed("GTiff");
    const char* options[] = {"BIGTIFF=IF_SAFER", "INTERLEAVE=BAND", nullptr};
    GdalErrorTrap trap;
    if (driver)
        dataset_.reset(driver->Create(temporary_.c_str(), grid.width, grid.height, bands, type,
                                      const_cast<char**>(options)));
    if (!dataset_) {
        const std::string why = trap.text();
        error = "Cannot write the raster \"" + output + "\"" + (why.empty() ? "." : ": " + why + ".");
        discard();
        return false;
    }
    if (grid.hasTransform) dataset_->SetGeoTransform(const_cast<double*>(grid.transform));
    if (!grid.projection.empty()) dataset_->SetProjection(grid.projection.c_str());
    return true;
}

// Writes all bands of the rows at once; data holds them band after band without gaps. The null
// band list means bands 1 up to the count.
bool GeoTiffOutput::writeRows(int row, int rows, GDALDataType type, void* data, std::string& error)
{
    GdalErrorTrap trap;
    if (dataset_->RasterIO(GF_Write, 0, row, width_, rows, data, width_, rows, type, dataset_->GetRasterCount(),
                           nullptr, 0, 0, 0, nullptr) == CE_None)
        return true;
    const std::string why = trap.text();
    error = "Cannot write the raster \"" + output_ + "\"" + (why.empty() ? "." : ": " + why + ".");
    return false;
}

void GeoTiffOutput::setNoData(int band, double value) { dataset_->GetRasterBand(band)->SetNoDataValue(value); }

// Puts the finished file in place of the target. Until the rename succeeds, each failure removes
// the temporary file and leaves the target alone.
bool GeoTiffOutput::commit(std::string& error)
{
    std::string why;
    {
        GdalErrorTrap trap;
        // Cached blocks may reach the disk only here, so a full disk can show up now, after each
        // writeRows has succeeded. The file must also be closed before it is renamed.
        dataset_->FlushCache(true);
        dataset_.reset();
        why = trap.text();
    }
    if (!why.empty()) {
        error = "Cannot write the raster \"" + output_ + "\": " + why + ".";
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), output_.c_str()) != 0) {
        error = "Cannot write the raster \"" + output_ + "\": " + std::strerror(errno) + ".";
        discard();
        return false;
    }
    // The name now belongs to the finished file, so it is forgotten to keep discard from deleting
    // anything.
    temporary_.clear();
    return true;
}

// Can be called repeatedly. The dataset is closed first because closing may still write, even the
// .aux.xml file that GDAL puts beside a raster.
void GeoTiffOutput::discard()
{
    dataset_.reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ::unlink((temporary_ + ".aux.xml").c_str());
        temporary_.clear();
    }
}

// Gives the rows that fit about a million (1 << 20) values, but at least one: 4000 columns with 2
// values give 131 rows, and a row longer than the limit is still handled whole. The product is
// formed in long long so it cannot overflow.
int stripRows(int width, int valuesPerCell)
{
    const long long perRow = std::max(1LL, static_cast<long long>(width) * std::max(1, valuesPerCell));
    return static_cast<int>(std::max(1LL, std::min(1LL << 20, (1LL << 20) / perRow)));
}

OperationResult failure(std::string error)
{
    OperationResult r;
    r.error = std::move(error);
    return r;
}

// Sets no error text, so a caller can tell a cancelled run from a failed one.
OperationResult cancelled()
{
    OperationResult r;
    r.cancelled = true;
    return r;
}

OperationResult success(const std::string& path)
{
    OperationResult r;
    r.ok = true;
    r.path = path;
    return r;
}

std::string readError(const std::string& path)
{
    return kv::engine::lastGdalError("Cannot read the raster \"" + path + "\"") + ".";
}

}  // namespace kv::raster::detail
