#pragma once
// Export of a picture (the map as the map view shows it, or the whole page)
// to a file whose format the path's ending names through the format table:
// rasters (BMP, JPEG, PNG, TIFF, GIF) at any resolution, drawn in strips so
// that a large picture never needs to be in memory whole, and written with
// GDAL, with a world file and a .prj beside them on request; SVG and PDF as
// vectors; EMF as vectors or as bitmap strips. A failed or cancelled export
// leaves no file behind and keeps a file that was at the path before.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QRect>
#include <QSize>

#include "engine/display/ICancelTracker.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

class QPainter;

namespace kv::engine {

// What one strip image may hold at most: 96 MiB.
inline constexpr int64_t kExportStripBytes = 100663296;

// The largest picture the program makes, in pixels each way. A size computed
// beyond it is held as one more than this, and refused in words.
inline constexpr int kMaxPictureSide = 1 << 20;

// How the picture is written.
struct PictureRequest {
    std::string path;
    // Dots per inch, at least 1.
    int dpi = 96;
    // A world file and a .prj beside a raster picture of a georeferenced source.
    bool worldFile = false;
    // 24, 8, 4 or 1 (8 and below: a palette, grey with grayscale).
    int bitsPerPixel = 24;
    // TIFF: the compression list's index, 0 "<None>", 1 "LZW", 2 "JPEG",
    // 3 "Pack Bits", 4 "Deflate"; -1 (none offered) writes no compression.
    int compression = -1;
    // JPEG quality, 25..100 (also TIFF with JPEG compression).
    int quality = 90;
    bool grayscale = false;
    // The most bytes one strip image (its rows and their overlap) holds.
    int64_t stripBytes = kExportStripBytes;
};

// What is exported.
struct PictureSource {
    // The picture's size in pixels at the request's resolution.
    QSize pixels;
    // Draws the whole picture (pixels, at dpi) on the painter from the
    // picture's top left corner. Vector exports call it once; raster exports
    // without drawArea once per strip with the painter moved to the strip.
    // The tracker stops it early.
    std::function<void(QPainter& painter, double dpi, ICancelTracker* tracker)> draw;
    // Raster exports, when given: called once before the strips (labels are
    // placed for the whole picture there); false stops the export.
    std::function<bool(double dpi, ICancelTracker* tracker)> prepare;
    // Raster exports, when given: draws only the part area (picture pixels,
    // rows beyond the picture allowed) with the painter's origin at the
    // area's top left corner, once per strip.
    std::function<void(QPainter& painter, const QRect& area, ICancelTracker* tracker)> drawArea;
    // Raster exports, when given: called once after the strips however the
    // export ends (when prepare was called), to let go of what it made.
    std::function<void()> finish;
    // Map coordinates of the picture (GDAL's order: x of the top left
    // corner, x step per column, x step per row, y of the top left corner,
    // y step per column, y step per row); only with georeferenced.
    bool georeferenced = false;
    std::array<double, 6> geoTransform{};
    kv::com::ComPtr<ISpatialReference> spatialReference;
    bool antialiasing = true;
    // An EMF holds the drawing as vectors (else as bitmap strips): for a map
    // whose shown layers need no blending.
    bool metafileVectors = false;
};

struct PictureResult {
    bool written = false;
    bool cancelled = false;
    // Why nothing was written, naming the file.
    std::string message;
};

// Called after every strip (done of total), between strips: nothing of the
// source is being drawn then, so the caller may let its events run.
using PictureProgress = std::function<void(int done, int total)>;

// Writes the picture, drawing it on the calling thread.
PictureResult ExportPicture(const PictureRequest& request, const PictureSource& source,
                            const PictureProgress& progress = {}, ICancelTracker* cancel = nullptr);

// The size of a page of width x height millimetres at dpi, to the nearest
// pixel (halves away from zero); a side beyond kMaxPictureSide comes out as
// kMaxPictureSide + 1.
QSize PagePixelSize(double widthMm, double heightMm, int dpi);
// The size of a map window's device frame (96 dots per inch on screen)
// scaled to dpi, to the nearest pixel; a side beyond kMaxPictureSide comes
// out as kMaxPictureSide + 1.
QSize ViewPixelSize(const QRect& deviceFrame, int dpi);

}  // namespace kv::engine
