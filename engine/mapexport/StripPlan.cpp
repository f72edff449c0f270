#include "engine/mapexport/StripPlan.h"

#include <algorithm>

namespace kv::engine {

StripPlan PlanStrips(int width, int height, int64_t stripBytes)
{
    if (width <= 0 || height <= 0) return {};
    const int64_t limit =
        std::min<int64_t>(std::max<int64_t>(stripBytes / (3 * int64_t(width)), 2), kMaxPaintPixels);
    if (limit >= height) return {height, 1};
    const int64_t count = (height + limit - 1) / limit;
    const int rows = int(std::max<int64_t>((height + count - 1) / count, 2));
    return {rows, int((height + rows - 1) / rows)};
}

}  // namespace kv::engine
