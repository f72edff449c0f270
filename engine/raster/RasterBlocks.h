#pragma once
// What the raster operations share: opening inputs with a message naming the
// file, putting another raster on an input's grid, the GeoTIFF that becomes
// the output only when complete, and the strip loop with progress and Cancel.
#include <gdal_priv.h>

#include <string>
#include <vector>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/raster/RasterOperations.h"

namespace kv::raster::detail {

// An input raster, or a message naming its file.
struct Input {
    kv::engine::GdalDatasetPtr dataset;
    std::string error;
};
Input openInput(const std::string& path);

// The grid of a raster: size, georeference and projection (well-known text).
struct Grid {
    int width = 0;
    int height = 0;
    double transform[6] = {0, 1, 0, 0, 0, -1};
    bool hasTransform = false;
    std::string projection;
};
Grid gridOf(GDALDataset* ds);
bool sameGrid(const Grid& a, const Grid& b);

// ds seen on grid (a virtual warped raster read block by block as needed), or
// ds itself when its grid is grid already; the error names path.
struct OnGrid {
    kv::engine::GdalDatasetPtr owned;  // the warped raster when one was made
    GDALDataset* dataset = nullptr;
    std::string error;
};
OnGrid onGrid(GDALDataset* ds, const std::string& path, const Grid& grid, const char* resampling);

// The GeoTIFF being written: a temporary file beside the output, renamed onto
// it by commit(); removed when the writer goes without commit().
class GeoTiffOutput {
public:
    GeoTiffOutput() = default;
    ~GeoTiffOutput();
    GeoTiffOutput(const GeoTiffOutput&) = delete;
    GeoTiffOutput& operator=(const GeoTiffOutput&) = delete;

    // False with error set when the file cannot be made.
    bool create(const std::string& output, const Grid& grid, int bands, GDALDataType type, std::string& error);
    GDALDataset* dataset() const { return dataset_.get(); }
    // Writes rows [row, row + rows) of every band from buffers laid out band
    // after band, rows x grid width values of type each.
    bool writeRows(int row, int rows, GDALDataType type, void* data, std::string& error);
    void setNoData(int band, double value);
    // Closes the file and moves it onto the output path.
    bool commit(std::string& error);

private:
    void discard();

    kv::engine::GdalDatasetPtr dataset_;
    std::string temporary_;
    std::string output_;
    int width_ = 0;
};

// The rows of one strip for a raster width wide with `values` values per cell:
// about a million values, at least one row.
int stripRows(int width, int valuesPerCell);

// Reports done (0 to 1); false when the caller asked to stop.
inline bool keepGoing(const Progress& progress, double done) { return !progress || progress(done); }

OperationResult failure(std::string error);
OperationResult cancelled();
OperationResult success(const std::string& path);
// "Cannot read the raster "path": reason" from GDAL's last message.
std::string readError(const std::string& path);

}  // namespace kv::raster::detail
