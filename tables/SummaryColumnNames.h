#pragma once
// The column names of a summary table: the group field, "Cnt_" and the group
// field, then per chosen statistic its prefix and a base cut from the field
// name. Bases that agree for the same statistic are shortened and numbered
// ("Min_Popu_1", "Min_Popu_2"); every name fits a dBase column (ten bytes)
// and no two agree without regard to case.
#include <QString>
#include <vector>

#include "tables/SummaryStatistics.h"

namespace kv::tables {

// A field with at least one statistic checked, in the order of the tree.
struct SummaryCheckedField {
    QString name;
    std::vector<SummaryStatistic> statistics;
};

// Full field name -> base for the statistic's columns, over the checked fields.
std::vector<std::pair<QString, QString>> MakeUniqueFieldNames(const std::vector<SummaryCheckedField>& fields,
                                                              SummaryStatistic statistic);

// The names of every column: group, count, then the statistic columns in the
// order of the fields and, within a field, of its statistics.
std::vector<QString> MakeSummaryColumnNames(const QString& groupField, const std::vector<SummaryCheckedField>& fields);

}  // namespace kv::tables
