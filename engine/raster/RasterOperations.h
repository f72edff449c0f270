#pragma once
// Raster operations of the image analysis pane on GDAL: convolution filters,
// pan-sharpening, band stacking, NDVI, colour map to RGB, difference and
// clipping by a polygon. Each reads its inputs block by block (never a whole
// raster in memory), reports progress, stops when asked, and writes one
// GeoTIFF with the georeference and projection of its (first) input. The
// output file appears complete or not at all: a failed or cancelled run leaves
// the output path as it was.
#include <functional>
#include <string>
#include <vector>

namespace kv::raster {

// Called now and then with the share of the work done (0 to 1); returning
// false asks the operation to stop.
using Progress = std::function<bool(double done)>;

struct OperationResult {
    bool ok = false;
    bool cancelled = false;
    std::string path;   // the written GeoTIFF when ok
    std::string error;  // in words, naming the file, when neither ok nor cancelled
};

// Convolution with the kernel of that index of FilterKernels() over every band.
OperationResult ConvolveRaster(const std::string& input, int kernelIndex, const std::string& output,
                               const Progress& progress = {});

enum class PanSharpenMethod { Brovey = 0, Ihs = 1, Mean = 3 };
// The method of the settings' index (0 Brovey, 1 IHS, anything else Mean).
PanSharpenMethod PanSharpenMethodFromSetting(int mode);
// Sharpens the multispectral raster with the panchromatic one (its first band)
// on the panchromatic grid (the multispectral bands resampled bilinearly); weights: one per multispectral band used (up to
// four: red, green, blue and, with a fourth band, infrared).
OperationResult PanSharpen(const std::string& multispectral, const std::string& panchromatic,
                           PanSharpenMethod method, const std::vector<double>& weights,
                           const std::string& output, const Progress& progress = {});

enum class Resampling { Nearest = 0, Bilinear = 1, Cubic = 2, Majority = 3 };
// The method of the settings' index (out of range: Nearest).
Resampling ResamplingFromSetting(int method);
// All bands of all inputs, in order, on the grid of the first input.
OperationResult StackBands(const std::vector<std::string>& inputs, Resampling method, const std::string& output,
                           const Progress& progress = {});

// One band of a raster (band numbers from 1).
struct BandRef {
    std::string path;
    int band = 1;
};
// (infrared - red) / (infrared + red) as 32-bit floats; the bands are checked
// first (present, different) and refused with a message.
OperationResult Ndvi(const BandRef& infrared, const BandRef& red, const std::string& output,
                     const Progress& progress = {});
// The check Ndvi makes of one raster's red and infrared band numbers: "" when
// they fit a raster of bandCount bands, else the message to show.
std::string NdviBandProblem(int bandCount, int redBand, int infraredBand);

// Every band of a raster with its cell type, no-data values, georeference and
// projection, and the colour table of a single band.
OperationResult ExportRaster(const std::string& input, const std::string& output, const Progress& progress = {});

// The part of a raster inside an extent, on a grid of its own: columns x rows
// cells between left and right, bottom and top, in the coordinate system of
// the well-known text (empty: the raster's own). Cells are taken from the
// nearest source cell; cells outside the raster are no-data.
struct ExportGrid {
    double left = 0, bottom = 0, right = 0, top = 0;
    int columns = 0, rows = 0;
    std::string projection;
};
OperationResult ExportRasterOnGrid(const std::string& input, const ExportGrid& grid, const std::string& output,
                                   const Progress& progress = {});

// A one-band raster with a colour table into three 8-bit bands.
OperationResult ColormapToRgb(const std::string& input, const std::string& output, const Progress& progress = {});

// first - second, band by band (same band count), on the first raster's grid.
OperationResult RasterDifference(const std::string& first, const std::string& second, const std::string& output,
                                 const Progress& progress = {});

enum class ClipSide { Inside, Outside };
// Keeps the cells whose centres lie inside (Inside) or outside (Outside) the
// polygon (well-known text; in shapeSrsWkt's coordinates, projected into the
// raster's when both are given and differ); the rest become no-data. Inside
// also crops the raster to the polygon's envelope.
OperationResult ClipRaster(const std::string& input, const std::string& polygonWkt, const std::string& shapeSrsWkt,
                           ClipSide side, const std::string& output, const Progress& progress = {});

}  // namespace kv::raster
