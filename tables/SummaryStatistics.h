#pragma once
// What Summarize computes: the statistics a field offers by its type, and the
// table of one row per group of equal group values with the group's count and
// one column per chosen statistic, accumulated in one pass over the rows.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/FieldValue.h"

namespace kv::tables {

enum class SummaryStatistic { Minimum,
                              Maximum,
                              Average,
                              Sum,
                              StandardDeviation,
                              Variance,
                              First,
                              Last };

// Column types of the summary table: text, whole number, real number.
inline constexpr int kSummaryText = 8;
inline constexpr int kSummaryInteger = 3;
inline constexpr int kSummaryDouble = 14;

struct SummaryStatisticInfo {
    uint32_t nameId;      // the localized name in the statistics tree
    const char* prefix;   // of the column name
    int baseLength;       // characters of the field name after the prefix
    int collisionLength;  // characters kept when two bases agree
    const char* aliasWord;
};
const SummaryStatisticInfo& summaryStatisticInfo(SummaryStatistic statistic);

// The statistics a field offers: every numeric type the six numeric ones,
// text fields and the identifier field First and Last, other types none.
std::vector<SummaryStatistic> StatisticsForFieldType(int32_t type, bool identifier);
// kSummaryDouble for the numeric statistics, kSummaryText for First and Last.
int StatisticColumnType(SummaryStatistic statistic);

// The number a value of a numeric field stands for; none for null and for a
// value that is no number (neither is counted).
bool SummaryNumber(const kv::engine::FieldValue& value, double& number);
// A number as the summary's text output writes it: six decimals with a point,
// trailing zeros trimmed (3 -> "3", 2.5 -> "2.5").
QString SummaryNumberText(double number);

// Accumulates the rows: add() takes one row's group value and the values of
// the statistic columns (in column order); rows() gives one row per group in
// the order each group value first occurred: the group value, the count of
// its rows, then each statistic (null where the group had no value for it).
// Null group values form one group of their own; texts that differ in case
// form different groups.
class SummaryAccumulator {
public:
    explicit SummaryAccumulator(std::vector<SummaryStatistic> statistics);
    ~SummaryAccumulator();
    SummaryAccumulator(const SummaryAccumulator&) = delete;
    SummaryAccumulator& operator=(const SummaryAccumulator&) = delete;

    void add(const kv::engine::FieldValue& group, const kv::engine::FieldValue* values);
    std::vector<std::vector<kv::engine::FieldValue>> rows() const;
    size_t groupCount() const { return groups_.size(); }

private:
    struct Cell;
    struct Group;
    std::vector<SummaryStatistic> statistics_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::unordered_map<std::string, size_t> index_;
    size_t nullGroup_ = SIZE_MAX;
};

}  // namespace kv::tables
