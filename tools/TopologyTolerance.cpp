/*
 * Works out a rounded tolerance of about a centimetre in map units and converts tolerances to data
 * units.
 */
#include "tools/TopologyTolerance.h"

#include <cmath>

#include "common/values/NumberText.h"
#include "engine/elements/FrameScale.h"

QString TopologyToleranceText(double metresPerMapUnit)
{
    double a = metresPerMapUnit > 0 && std::isfinite(metresPerMapUnit) ? 0.01 / metresPerMapUnit : 0;
    if (a == 0 || !std::isfinite(a)) a = 0.01;
    // std::round rounds halves away from zero.
    const double c = std::round(std::log10(a));
    const double e = std::pow(10.0, c);
    // For feet (0.3048) a is about 0.0328 and e is 0.1; the excess 0.067 is over a quarter of e,
    // so the result is 0.05.
    const double tolerance = e - a > 0 && e - a >= e / 4 ? e / 2 : e;
    QString text = QString::number(tolerance, 'f', 16);
    TrimTrailingZeros(text);
    return text;
}

double ToleranceInDataUnits(double tolerance, double metresPerMapUnit, ISpatialReference* data)
{
    if (!data || !(metresPerMapUnit > 0) || !std::isfinite(metresPerMapUnit)) return tolerance;
    const double metresPerDataUnit = kv::engine::GroundMetresPerMapUnit(data, 0.0);
    // 0.01 on a metre map becomes about 0.0328 for data in feet.
    return metresPerDataUnit > 0 && std::isfinite(metresPerDataUnit) ? tolerance * metresPerMapUnit / metresPerDataUnit
                                                                      : tolerance;
}
