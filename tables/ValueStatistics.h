#pragma once
// The six figures of the statistics windows over the numbers of one field:
// count, minimum, maximum, sum, mean and the population standard deviation.
#include <cstdint>
#include <vector>

#include "engine/data/FieldValue.h"

struct ValueStatistics {
    double maximum = 0, minimum = 0, sum = 0, mean = 0, standardDeviation = 0;
};

// All zero for no number; the spread divides by the count.
ValueStatistics ComputeValueStatistics(const std::vector<double>& numbers);

// Whether the statistics windows list a field of the type: the whole numbers
// of 8 to 64 bits, single, double, currency, decimal and numeric (the flag
// 0x10000 removed first).
bool IsStatisticsFieldType(int32_t type);

// Appends the value when it is a number; null values and values that are no
// number are not counted.
void AppendStatisticsNumber(const kv::engine::FieldValue& value, std::vector<double>& numbers);
