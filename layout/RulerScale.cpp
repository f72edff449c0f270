#include "layout/RulerScale.h"

#include <cmath>

namespace kv::layout {

namespace {

// A unit wider than this many pixels gets half ticks of 4 pixels and tenth ticks.
constexpr double kFineUnit = 38;

}  // namespace

RulerScale ComputeRulerScale(int extent, double pixelsPerMm, int pageUnit, double zoomPercent)
{
    RulerScale r;
    if (!(pixelsPerMm > 0) || !std::isfinite(pixelsPerMm) || extent <= 0) return r;
    if (zoomPercent > 0 && zoomPercent <= 50) {
        r.labelStep = int(std::floor(100 / zoomPercent));
        r.sparse = true;
    }
    const double u = pixelsPerMm * (pageUnit == 0 ? 25.4 : 10.0);
    r.unitPixels = u;
    // Less than a pixel a unit marks nothing readable (and would take long).
    if (u < 1) return r;
    const bool labels = r.labelStep * u > 10;
    const double e = extent;
    int n = 1;
    for (double d = u; d < e; d += u, ++n)
        if (!r.sparse || n % r.labelStep == 0) r.ticks.push_back({int(std::lround(d)), 0, labels ? n : 0});
    if (!r.sparse) {
        const int half = u > kFineUnit ? 4 : 2;
        for (double d = u / 2; d < e; d += u) r.ticks.push_back({int(std::lround(d)), half, 0});
    }
    if (u > kFineUnit)
        for (int j = 1; j * u / 10 < e; ++j)
            if (j % 5 != 0) r.ticks.push_back({int(std::lround(j * u / 10)), 2, 0});
    return r;
}

}  // namespace kv::layout
