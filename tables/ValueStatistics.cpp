/*
 * Reduces the usable values of one field to their summary figures in two passes, since the
 * deviations need the finished mean.
 */
#include "tables/ValueStatistics.h"

#include <cmath>

#include "engine/data/FieldTypes.h"

ValueStatistics ComputeValueStatistics(const std::vector<double>& numbers)
{
    ValueStatistics s;
    // The list must have an element before front() and the division by n below.
    if (numbers.empty()) return s;
    s.maximum = numbers.front();
    s.minimum = numbers.front();
    for (double x : numbers) {
        if (x > s.maximum) s.maximum = x;
        if (x < s.minimum) s.minimum = x;
        s.sum += x;
    }
    const double n = double(numbers.size());
    s.mean = s.sum / n;
    double squares = 0;
    for (double x : numbers) squares += (x - s.mean) * (x - s.mean);
    // For 2, 4 and 6 the squares sum to 8, giving sqrt(8/3), about 1.63.
    s.standardDeviation = std::sqrt(squares / n);
    return s;
}

bool IsStatisticsFieldType(int32_t type) { return kv::engine::isNumericFieldType(type); }

void AppendStatisticsNumber(const kv::engine::FieldValue& value, std::vector<double>& numbers)
{
    const auto n = kv::engine::toNumber(value);
    if (n && std::isfinite(*n)) numbers.push_back(*n);
}
