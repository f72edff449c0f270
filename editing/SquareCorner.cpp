#include "editing/SquareCorner.h"

#include <cmath>

namespace kv::editing {

std::optional<WKSPoint> ComputeSquareCorner(const WKSPoint& p0, const WKSPoint& p1, const WKSPoint& pl,
                                            const WKSPoint& pm)
{
    // A segment of no length has no direction to be square to.
    if ((p0.x == p1.x && p0.y == p1.y) || (pl.x == pm.x && pl.y == pm.y)) return std::nullopt;
    // A vertical segment has an infinite slope, which compares unequal to 0.
    const double dx1 = p1.x - p0.x, m1 = (p1.y - p0.y) / dx1;
    const double dx2 = pl.x - pm.x, m2 = (pl.y - pm.y) / dx2;
    if (dx1 == 0 && dx2 == 0) return std::nullopt;
    if (m1 == 0 && m2 == 0) return std::nullopt;
    if (dx1 != 0 && std::abs(m1 - m2) < 1e-10) return std::nullopt;

    // The slopes square to the end segments and the lines through the end vertices.
    const double q1 = -1 / m1, q2 = -1 / m2;
    const double k1 = p0.y - q1 * p0.x, k2 = pl.y - q2 * pl.x;
    WKSPoint c{};
    if (dx1 != 0 && dx2 != 0 && m1 != 0 && m2 != 0) {
        c.x = (k2 - k1) / (q1 - q2);
        c.y = k2 + q2 * c.x;
    } else if (dx1 == 0) {
        c.y = p0.y;
        c.x = m2 == 0 ? pl.x : (p0.y - k2) / q2;
    } else if (dx2 == 0) {
        c.y = pl.y;
        c.x = m1 == 0 ? p0.x : (pl.y - k1) / q1;
    } else if (m1 == 0) {
        c.x = p0.x;
        c.y = k2 + q2 * p0.x;
    } else {
        c.x = pl.x;
        c.y = k1 + q1 * pl.x;
    }
    return c;
}

}  // namespace kv::editing
