/*
 * Splits the device rows of a printed page into overlapping bands, or into a single band when the
 * page fits the limit, with the page values at each band's frame edges.
 */
#include "layout/PrintBands.h"

#include <algorithm>
#include <cstdint>

namespace kv::layout {

PrintBandPlan PlanPrintBands(int physicalWidth, int physicalHeight, int dpi, double y0, double y1)
{
    PrintBandPlan plan;
    const int pw = std::max(physicalWidth, 1), ph = std::max(physicalHeight, 0);
    const int64_t maxRows = std::max<int64_t>(2, int64_t(0x10000000) / (int64_t(pw) * 3));
    const int d = std::max(dpi, 0) / 10;
    const int h = d - d / 2;
    plan.overlap = d;
    plan.inner = h;
    if (ph == 0) return plan;
    if (maxRows >= ph) {
        plan.rowsPerBand = ph;
        plan.bands.push_back({0, ph, 0, ph, y1, y0});
        return plan;
    }
    // Rounding up twice shares the rows evenly: 10000 x 14000 pixels give maxRows 8947, n 2 and r
    // 7000.
    const int64_t n = (ph + maxRows - 1) / maxRows;
    const int r = int(std::max<int64_t>(2, (ph + n - 1) / n));
    plan.rowsPerBand = r;
    const double u = (y1 - y0) / ph;  // page units per row
    int t = 0;
    for (int row = 0; row < ph; row += r) {
        // Frames reach d rows past their share on each inner side: at 600 dpi d is 60, so the
        // second frame starts at r - 60.
        int bottom = t + r + d + (row > 0 ? d : 0);
        const bool last = bottom >= ph;
        if (last) bottom = ph;
        PrintBand b;
        b.frameTop = t;
        b.frameBottom = bottom;
        b.drawTop = t + (row > 0 ? h : 0);
        b.drawBottom = last ? bottom : bottom - h;
        b.yTop = y1 - t * u;
        b.yBottom = last ? y0 : std::max(y1 - bottom * u, y0);
        plan.bands.push_back(b);
        t = bottom - 2 * d;
    }
    return plan;
}

}  // namespace kv::layout
