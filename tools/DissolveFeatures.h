#pragma once
// Dissolve: the features of a layer that share the value of a field become
// one feature (their shapes united), with chosen statistics of other fields.
#include <QString>
#include <vector>

#include "tools/FieldStatisticEntry.h"
#include "tools/GeoprocessingRun.h"

namespace kv::tools {

// In the order a field's statistics are written.
enum class FieldStatistic { First, Last, Sum, Mean, Min, Max, Std, Range, Count };

struct StatisticColumn {
    QString field;  // a field of the input, by name (any characters)
    FieldStatistic statistic;
};

// The statistics of the used entries, in list order, each field's in the
// order first, last, sum, mean, min, max, std, range, count.
std::vector<StatisticColumn> PlanDissolveStatistics(const std::vector<FieldStatisticEntry>& entries);

struct DissolveRequest {
    GeoSource input;
    QString field;  // empty: everything into one feature
    std::vector<StatisticColumn> statistics;
    QString outputPath;
};

// Output fields: the dissolve field, then one per statistic named from its
// kind and field ("SUM_POP"), at most ten characters, made unique. Groups are
// written in the order their first feature was read.
GeoOutcome DissolveFeatures(const DissolveRequest& request, const GeoControl& control);

}  // namespace kv::tools
