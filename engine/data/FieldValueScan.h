#pragma once
// Reading the values of one field (or a few) over the features of a class: the numbers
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

// The numbers of field divided by divisor's ("" = ReadFieldNumbers); a feature
// whose divisor is NULL, no number or 0 is left out, as the class renderer
// leaves it unclassed.
bool ReadNormalisedNumbers(IFeatureClass* featureClass, const std::string& field, const std::string& divisor,
                           const std::string& where, std::vector<double>& out, const ScanProgress& progress = {});

// The largest value of the fields over the features passing where (sums: the
// largest sum of a feature's fields), each value divided by divisor's unless
// divisor is "" (a divisor of 0 gives 0; NULL and text count 0). -1 without
// features.
bool ReadFieldsMaximum(IFeatureClass* featureClass, const std::vector<std::string>& fields,
                       const std::string& divisor, bool sums, const std::string& where, double& maximum,
                       const ScanProgress& progress = {});

// The distinct keys of several fields: each feature's values as text (NULL
// as "") joined by separator, in byte order.
bool ReadDistinctKeys(IFeatureClass* featureClass, const std::vector<std::string>& fields,
                      const std::string& separator, const std::string& where, std::vector<std::string>& out,
                      const ScanProgress& progress = {});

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
