#pragma once
// The rules of a raster export that need no raster: which writer an output
// path takes (and which cell types it refuses), how the rows are cut into
// strips, and the brightness and contrast of displayed colours. The names of
// the side files are the format table's (DataFormat::worldFilePath,
// projectionFilePath).
#include <gdal.h>

#include <cstdint>
#include <string>

namespace kv::tools {

// How the writer of an output takes its rows: every band's rows in a pass of
// their own (band-sequential), or each row with the bands side by side.
struct RasterWriterChoice {
    const char* driver = nullptr;  // GDAL's driver; none when refused
    bool bandSequential = false;
    // Written as an interleaved GeoTIFF first, then copied by the driver
    // (drivers that only copy a finished raster).
    bool copiedFromTiff = false;
    std::string refusal;  // in words, when refused
};

// The writer of path for cells of type (the displayed copy writes bytes):
// ".kvr" (the program's raster format, a band-sequential GeoTIFF), ".tif" and
// ".tiff" (an interleaved GeoTIFF), ".jpg" and ".jpeg" (8-bit cells only) and
// ".lan" (ERDAS LAN, 8- or 16-bit cells), case ignored, as the format table
// names them; every other ending is refused.
RasterWriterChoice ChooseRasterWriter(const std::string& path, GDALDataType type);

// Bits of a cell of the type (8 for an unknown type).
int PixelTypeBits(GDALDataType type);

struct RasterStripPlan {
    int rowsPerStrip = 0;
    int strips = 0;  // strips the output rows need at rowsPerStrip
};
// About 128 MiB of cells per strip read (2^28 / (2 x columns x
// bytesPerSample) rows), 16 to 300 rows, at least ten strips, at least two
// rows a strip: 1000 x 800 cells of one byte give 10 strips of 80 rows.
RasterStripPlan PlanRasterStrips(int columns, int rows, int bytesPerSample);

// A colour 0x00BBGGRR with the layer's brightness and contrast (percent)
// applied to each of its bytes; nothing changes when both are 0.
void AdjustBrightnessContrast(uint32_t& colorref, int brightness, int contrast);

}  // namespace kv::tools
