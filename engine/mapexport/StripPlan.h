#pragma once
// How a raster picture is cut into strips of whole rows so that no strip
// holds more than a given number of bytes of 3-byte pixels.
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
// (at least 2 rows, at most kMaxPaintPixels) that do.
StripPlan PlanStrips(int width, int height, int64_t stripBytes);

}  // namespace kv::engine
