/*
 * Solves a + t (dx, dy) = c + u (d - c) with cross products; t and u are not limited to 0..1, and
 * both stay unwritten when it returns false.
 */
#include "engine/editing/PathMeasure.h"

namespace kv::engine {

bool CrossParameters(const WKSPoint& a, double dx, double dy, const WKSPoint& c, const WKSPoint& d, double& t,
                     double& u)
{
    const double ex = d.x - c.x, ey = d.y - c.y;
    const double den = dx * ey - dy * ex;
    if (den == 0) return false;
    t = ((c.x - a.x) * ey - (c.y - a.y) * ex) / den;
    u = ((c.x - a.x) * dy - (c.y - a.y) * dx) / den;
    return true;
}

}  // namespace kv::engine
