/*
 * Splits by cutting toward zero and passing the remainder on times 60: 10.2575 gives 10, then
 * 15.45 gives 15, then 0.45 gives 27 seconds.
 */
#include "common/values/DegreesDms.h"

#include <cmath>
#include <limits>

#include "common/values/Rounding.h"

DmsValue DegreesToDms(double decimalDegrees)
{
    DmsValue r;
    // Outside the range of int the cast below is undefined, so the result stays all zero.
    if (!std::isfinite(decimalDegrees) || std::fabs(decimalDegrees) > std::numeric_limits<int>::max()) return r;
    r.degrees = static_cast<int>(std::trunc(decimalDegrees));
    const double minutes = (decimalDegrees - r.degrees) * 60.0;
    r.minutes = static_cast<int>(std::trunc(minutes));
    r.seconds = (minutes - r.minutes) * 60.0;
    return r;
}

DmsValue DegreesToDmsRounded(double decimalDegrees)
{
    DmsValue r = DegreesToDms(decimalDegrees);
    RoundToDecimals(3, r.seconds);
    return r;
}
