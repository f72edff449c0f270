/*
 * Works out how many ground metres one page unit of a map frame covers, and rounds lengths down to
 * even figures. GroundMetresPerPageUnit takes the map units per page unit from the frame's box and
 * shown extent, then multiplies by the metres per map unit at the extent's middle latitude.
 * Missing or unusable units and ellipsoids fall back to defaults, while a frame without a usable
 * scale gives 0.
 */
#include "engine/elements/FrameScale.h"

#include <algorithm>
#include <cmath>

#include "engine/carto/IMap.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::engine {

namespace {
// Used when the spatial reference yields no usable ellipsoid. At latitude 0 they make one degree
// about 111319.5 metres.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84InvF = 298.257223563;
}  // namespace

double GroundMetresPerMapUnit(ISpatialReference* sr, double latitude)
{
    if (!sr) return 1.0;
    kv::com::ComPtr<ISpatialReference> p(sr);
    if (auto proj = p.query<IProjectedCoordinateSystem>()) {
        auto unit = proj->linearUnit();
        const double m = unit ? unit->metersPerUnit() : 1.0;
        // A unit that is zero, negative or not finite counts as one metre, so callers never
        // multiply by it.
        return m > 0 && std::isfinite(m) ? m : 1.0;
    }
    auto geo = p.query<IGeographicCoordinateSystem>();
    if (!geo) return 1.0;
    double radians = M_PI / 180.0;
    if (auto unit = geo->angularUnit()) {
        const double r = unit->radiansPerUnit();
        if (r > 0 && std::isfinite(r)) radians = r;
    }
    double a = kWgs84A, invF = kWgs84InvF;
    if (auto datum = geo->horizontalDatum())
        if (auto ellipsoid = datum->ellipsoid()) {
            double toMetres = 1.0;
            if (auto u = ellipsoid->axisUnit()) toMetres = u->metersPerUnit();
            const double ea = ellipsoid->semiMajorAxis() * (toMetres > 0 ? toMetres : 1.0);
            // Axis and flattening are replaced together, so values of two ellipsoids are never
            // mixed.
            if (ea > 0 && std::isfinite(ea)) {
                a = ea;
                invF = ellipsoid->inverseFlattening();
            }
        }
    // An inverse flattening of 0 or infinity stands for a sphere, so f becomes 0.
    const double f = invF > 0 && std::isfinite(invF) ? 1.0 / invF : 0.0;
    const double e2 = f * (2 - f);
    // Keeps an extent that reaches past a pole from giving a negative cosine.
    const double phi = std::clamp(latitude * radians, -M_PI / 2, M_PI / 2);
    const double s = std::sin(phi);
    // The radius of the parallel: a cos(phi) / sqrt(1 - e^2 sin^2(phi)).
    return radians * a * std::cos(phi) / std::sqrt(1 - e2 * s * s);
}

double GroundMetresPerPageUnit(IMapElement* frame)
{
    auto f = kv::com::query<IMapFrameElement>(frame);
    if (!f) return 0;
    const WKSEnvelope box = frame->bounds();
    const WKSEnvelope e = f->shownExtent();
    const double bw = box.maxx - box.minx, bh = box.maxy - box.miny;
    // Written as !(bw > 0) so that NaN is refused too. For a box of 200 by 100 and an extent of
    // 10000 by 8000 the ratios are 50 and 80, and 80 is used.
    if (e.isEmpty() || !(bw > 0) || !(bh > 0)) return 0;
    // The frame fits its extent into the box keeping the centre: the larger
    // of the two ratios wins.
    const double perUnit = std::max((e.maxx - e.minx) / bw, (e.maxy - e.miny) / bh);
    if (!(perUnit > 0) || !std::isfinite(perUnit)) return 0;
    kv::com::ComPtr<ISpatialReference> sr;
    if (auto map = kv::com::query<IMap>(f->map().get())) sr = map->spatialReference();
    return perUnit * GroundMetresPerMapUnit(sr.get(), (e.miny + e.maxy) / 2);
}

double RoundDownToNiceNumber(double value)
{
    if (!(value > 0) || !std::isfinite(value)) return 0;
    const double p = std::pow(10.0, std::floor(std::log10(value)));
    double best = p;
    // For 370 the power is 100; 200 and 250 fit, 500 does not, so the result is 250. The small
    // tolerance accepts a step that rounding has put just above the value, and the factor 10 helps
    // when the logarithm falls just short of a whole number.
    for (double m : {2.0, 2.5, 5.0, 10.0})
        if (m * p <= value * (1 + 1e-12)) best = m * p;
    return best;
}

}  // namespace kv::engine
