#include "engine/mapexport/StripPlan.h"

#include <algorithm>

namespace kv::engine {

StripPlan PlanStrips(int width, int height, int64_t stripBytes, int bytesPerPixel, int overlap)
{
    if (width <= 0 || height <= 0) return {};
    overlap = std::max(overlap, 0);
    const int64_t rowBytes = int64_t(width) * std::max(bytesPerPixel, 1);
    const int64_t limit = std::min<int64_t>(std::max<int64_t>(stripBytes / rowBytes - 2 * int64_t(overlap), 2),
                                            std::max<int64_t>(kMaxPaintPixels - 2 * int64_t(overlap), 2));
    if (limit >= height) return {height, 1};
    const int64_t count = (height + limit - 1) / limit;
    const int rows = int(std::max<int64_t>((height + count - 1) / count, 2));
    return {rows, int((height + rows - 1) / rows)};
}

// A fifth of an inch: symbols up to about 28 points across whose features lie
// just beyond a strip still reach into it whole.
int StripOverlap(int dpi) { return std::max(2, dpi / 5); }

}  // namespace kv::engine
