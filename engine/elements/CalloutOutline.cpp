/*
 * Works out three corner offsets once and mirrors them to the four corners of the ring.
 */
#include "engine/elements/CalloutOutline.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves go upwards for negatives too: -2.5 gives -2, where std::round gives -3.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

int BuildRoundedCalloutOutline(double l, double t, double r, double b, QPointF points[kRoundedCalloutPoints])
{
    // A box of 100 by 40 gives x = 5, e = 5, f = 1 and g = 3. Below a shorter side of 4 the
    // offsets round to 0 and the corners are square.
    const double x = std::min(std::abs(r - l), std::abs(b - t)) * 0.125;
    const double e = roundHalfUp(x);
    const double f = roundHalfUp(x - x * 0.8660254037844386);  // cos 30
    const double g = roundHalfUp(x - x * 0.5);                 // cos 60
    // clang-format off
    const QPointF ring[kRoundedCalloutPoints] = {
        {l, t + e}, {l + f, t + g}, {l + g, t + f}, {l + e, t},  // top left
        {r - e, t}, {r - g, t + f}, {r - f, t + g}, {r, t + e},  // top right
        {r, b - e}, {r - f, b - g}, {r - g, b - f}, {r - e, b},  // bottom right
        {l + e, b}, {l + g, b - f}, {l + f, b - g}, {l, b - e},  // bottom left
        {l, t + e},
    };
    // clang-format on
    std::copy(std::begin(ring), std::end(ring), points);
    return kRoundedCalloutPoints;
}
