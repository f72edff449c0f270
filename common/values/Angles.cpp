/*
 * Computes directions between points and converts angles to azimuths. The slope's atan covers only
 * half a circle, so comparing coordinates picks the other half.
 */
#include "common/values/Angles.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;
}  // namespace

double AzimuthDegrees(double x1, double y1, double x2, double y2)
{
    if (x1 == x2) return y1 >= y2 ? 0.0 : 180.0;
    const double g = std::atan((y1 - y2) / (x1 - x2)) * kDegreesPerRadian;
    // From (0, 0) to (-1, 1) the slope gives g = -45, and the result is 270 + 45 = 315.
    return x1 > x2 ? 90.0 - g : 270.0 - g;
}

double MathAngleToAzimuth(double angle)
{
    if (!std::isfinite(angle)) return angle;
    if (angle < 0.0 || angle >= 360.0) {
        // fmod keeps the sign: -30 stays -30, becomes 330 and ends as 450 - 330 = 120.
        angle = std::fmod(angle, 360.0);
        if (angle < 0.0) angle += 360.0;
    }
    if (angle == 0.0) return 90.0;
    // Handled apart because 450 - 90 would give 360.
    if (angle == 90.0) return 0.0;
    if (angle < 90.0) return 90.0 - angle;
    return 450.0 - angle;
}

double LineAngleDegrees(double x1, double y1, double x2, double y2)
{
    if (y1 == y2) return x2 > x1 ? 90.0 : 270.0;
    double a = std::atan((x2 - x1) / (y1 - y2)) * kDegreesPerRadian;
    if (y1 < y2) a += 180.0;
    while (a < 0.0) a += 360.0;
    while (a >= 360.0) a -= 360.0;
    return a;
}
