#pragma once
// Reading the values of one field over the features of a class: the numbers
// to classify, or the distinct values. One cursor reads only that field (no
// shapes), each feature object is handed back before the next is read, and a
// progress callback may stop a long read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"

namespace kv::engine {

// Told the number of features read so far every few thousand features; false stops the read.
using ScanProgress = std::function<bool(int64_t read)>;

// The finite numbers of the field of the features passing where ("" = all);
// NULL, text that is no number and NaN are left out. False when progress
// stopped the read (out then holds what was read). An unknown field or a bad
// clause raises the COM error of the class.
bool ReadFieldNumbers(IFeatureClass* featureClass, const std::string& field, const std::string& where,
                      std::vector<double>& out, const ScanProgress& progress = {});

struct DistinctValues {
    // Each value once, numbers in ascending order before text in byte order.
    std::vector<FieldValue> values;
    // Features whose value is NULL.
    int64_t nullCount = 0;
};
// The distinct values of the field of the features passing where.
bool ReadDistinctValues(IFeatureClass* featureClass, const std::string& field, const std::string& where,
                        DistinctValues& out, const ScanProgress& progress = {});

}  // namespace kv::engine
