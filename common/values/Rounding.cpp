#include "common/values/Rounding.h"

#include <cmath>
#include <limits>

namespace {

template <class Int>
Int roundAway(double value)
{
    if (std::isnan(value)) return 0;
    const double r = value > 0 ? value + 0.5 : value - 0.5;
    // Truncation of an out-of-range double is undefined: clamp first.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (r <= lo) return std::numeric_limits<Int>::min();
    if (r >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

}  // namespace

int32_t RoundToInt(double value) { return roundAway<int32_t>(value); }

int64_t RoundToInt64(double value) { return roundAway<int64_t>(value); }

void RoundToDecimals(int decimals, double& value)
{
    // Whole powers of ten are exact; dividing by 100 is exact where multiplying
    // by 0.01 is not.
    const double power = std::pow(10.0, decimals < 0 ? -decimals : decimals);
    const double scaled = decimals < 0 ? value / power : value * power;
    // Past 2^53 a double has no fractional part to round; past 2^63 the 64-bit
    // step would saturate and destroy the value.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) return;
    const double rounded = static_cast<double>(RoundToInt64(scaled));
    value = decimals < 0 ? rounded * power : rounded / power;
}
