/*
 * Converts map coordinates into lengths and areas. The constructor reads the spatial reference
 * once, picks a mode and stores the factors that mode needs; the const measuring methods branch on
 * it and change nothing. Geodesic work goes to GeographicLib's C routines in degrees, planar work
 * is plain arithmetic scaled to metres, and pathLength builds on distance, so both follow the same
 * mode.
 */
#include "engine/geometry/MapMeasure.h"

#include <cmath>

using kv::com::ComPtr;

namespace kv::engine {

namespace {
constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;
}  // namespace

MapMeasure::MapMeasure(ISpatialReference* sr)
{
    // The default mode stays, with no conversion.
    if (!sr) return;
    const ComPtr<ISpatialReference> ref(sr);
    if (auto pcs = ref.query<IProjectedCoordinateSystem>()) {
        mode_ = Mode::Planar;
        if (auto unit = pcs->linearUnit()) metersPerUnit_ = unit->metersPerUnit();
        return;
    }
    // Set before the parts are read, so each early return below leaves a planar measure with a
    // factor of 1.
    mode_ = Mode::Planar;
    auto gcs = ref.query<IGeographicCoordinateSystem>();
    if (!gcs) return;
    auto datum = gcs->horizontalDatum();
    auto ellipsoid = datum ? datum->ellipsoid() : ComPtr<IEllipsoid>();
    auto angular = gcs->angularUnit();
    if (!ellipsoid || !angular) return;
    auto axisUnit = ellipsoid->axisUnit();
    const double a = ellipsoid->semiMajorAxis() * (axisUnit ? axisUnit->metersPerUnit() : 1.0);
    const double inverse = ellipsoid->inverseFlattening();
    if (!(a > 0) || !std::isfinite(a)) return;
    // With grads, 0.015708 radians per unit gives 0.9 degrees per unit; with degrees the factor is
    // 1.
    degreesPerUnit_ = angular->radiansPerUnit() * kDegreesPerRadian;
    // An inverse flattening of 0 denotes a sphere, which is flattening 0 and must not be divided
    // by.
    geod_init(&geod_, a, inverse > 0 ? 1.0 / inverse : 0.0);
    mode_ = Mode::Geodesic;
    // The planar fallback of a broken system would be degrees: say metres
    // per degree along the equator instead.
    metersPerUnit_ = a * angular->radiansPerUnit();
}

double MapMeasure::distance(const WKSPoint& a, const WKSPoint& b) const
{
    if (mode_ == Mode::Geodesic) {
        double s12 = 0;
        // The library takes latitude before longitude, so y goes first.
        geod_inverse(&geod_, a.y * degreesPerUnit_, a.x * degreesPerUnit_, b.y * degreesPerUnit_, b.x * degreesPerUnit_,
                     &s12, nullptr, nullptr);
        return s12;
    }
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    return mode_ == Mode::Planar ? d * metersPerUnit_ : d;
}

double MapMeasure::pathLength(const WKSPoint* points, size_t count) const
{
    double total = 0;
    // Starting at 1 makes an empty or single-point path 0 long.
    for (size_t i = 1; i < count; ++i) total += distance(points[i - 1], points[i]);
    return total;
}

double MapMeasure::ringArea(const WKSPoint* points, size_t count) const
{
    if (count < 3) return 0;
    if (mode_ == Mode::Geodesic) {
        geod_polygon polygon;
        geod_polygon_init(&polygon, 0);
        // The closing point is implied by the polygon; a repeated one adds nothing.
        const size_t n = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y ? count - 1 : count;
        for (size_t i = 0; i < n; ++i)
            geod_polygon_addpoint(&geod_, &polygon, points[i].y * degreesPerUnit_, points[i].x * degreesPerUnit_);
        double area = 0;
        // The last flag asks for a signed area, so a clockwise ring comes back negative instead of
        // as the rest of the globe.
        geod_polygon_compute(&geod_, &polygon, 0, 1, &area, nullptr);
        return std::fabs(area);
    }
    // Shoelace, closed implicitly.
    double twice = 0;
    for (size_t i = 0; i < count; ++i) {
        const WKSPoint& p = points[i];
        const WKSPoint& q = points[(i + 1) % count];
        twice += p.x * q.y - q.x * p.y;
    }
    // A unit square sums to 2 and so gives 1; a repeated closing point adds a zero term.
    const double area = std::fabs(twice) / 2;
    // Areas scale by the square of the unit: one square foot is 0.3048 * 0.3048, about 0.0929
    // square metres.
    return mode_ == Mode::Planar ? area * metersPerUnit_ * metersPerUnit_ : area;
}

}  // namespace kv::engine
