#pragma once
// How a raster picture is cut into strips of whole rows so that no strip
// image (its rows and the overlap drawn above and below them) holds more
// than a given number of bytes.
#include <cstdint>

namespace kv::engine {

// Qt's raster paint engine paints at most this many pixels each way of an
// image; beyond it a picture comes out partly blank.
inline constexpr int kMaxPaintPixels = 32767;

struct StripPlan {
    // Rows of every strip but the last (which may have fewer).
    int rows = 0;
    int count = 0;
};

// One strip when the picture fits; else the fewest strips of equal height
// (at least 2 rows; with the overlap at most kMaxPaintPixels) that do, each
// strip image holding rows + 2 x overlap rows of bytesPerPixel bytes.
StripPlan PlanStrips(int width, int height, int64_t stripBytes, int bytesPerPixel, int overlap);

// The rows a strip is drawn beyond its own above and below, so that shapes
// cut at the strip image's edges are cut only where nothing is kept.
int StripOverlap(int dpi);

}  // namespace kv::engine
