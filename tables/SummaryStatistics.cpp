/*
 * Computes statistics per group in a single pass over the rows. add() finds or creates the group
 * of a row's group value, then folds each value into that group's cell for the statistic at the
 * same position. rows() turns the cells into finished values without changing them, so it may be
 * called between two adds. The order of statistics_ ties the input values, the cells and the
 * output columns together. The free functions beside it decide which statistics suit a field type,
 * what counts as a number and how numbers are written.
 */
#include "tables/SummaryStatistics.h"

#include <charconv>
#include <cmath>

#include "common/values/NumberText.h"
#include "engine/data/FieldTypes.h"
#include "resources/ids/Ids.h"

namespace kv::tables {

using kv::engine::FieldValue;
using namespace kv::ids;

const SummaryStatisticInfo& summaryStatisticInfo(SummaryStatistic statistic)
{
    // Indexed by the enumerator's value, so the entries must stay in the order of
    // SummaryStatistic. In each entry the prefix and the base length add up to 10 characters
    // ("Min_" 4 + 6, "Last_" 5 + 5), and the collision length is two less than the base length.
    static const SummaryStatisticInfo table[] = {
        {IDS_MINIMUM, "Min_", 6, 4, "Minimum"},
        {IDS_MAXIMUM, "Max_", 6, 4, "Maximum"},
        {IDS_AVERAGE, "Ave_", 6, 4, "Average"},
        {IDS_SUM, "Sum_", 6, 4, "Sum"},
        {IDS_STANDARD_DEVIATION, "Std_", 6, 4, "Standard Deviation"},
        {IDS_VARIANCE, "Var_", 6, 4, "Variance"},
        {IDS_FIRST, "First_", 4, 2, "First"},
        {IDS_LAST, "Last_", 5, 3, "Last"},
    };
    return table[static_cast<int>(statistic)];
}

std::vector<SummaryStatistic> StatisticsForFieldType(int32_t type, bool identifier)
{
    using S = SummaryStatistic;
    // The identifier is tested first, so an identifier field of a numeric type still gets First
    // and Last only.
    if (identifier || kv::engine::isTextFieldType(type)) return {S::First, S::Last};
    // Every numeric type, the whole numbers and single reals among them.
    if (kv::engine::isNumericFieldType(type))
        return {S::Minimum, S::Maximum, S::Average, S::Sum, S::StandardDeviation, S::Variance};
    return {};
}

int StatisticColumnType(SummaryStatistic statistic)
{
    return statistic == SummaryStatistic::First || statistic == SummaryStatistic::Last ? kSummaryText : kSummaryDouble;
}

bool SummaryNumber(const FieldValue& value, double& number)
{
    // number is written only on success. A NaN or infinity is turned away here because one of them
    // would spoil a group's sum and mean for all later values.
    const auto n = kv::engine::toNumber(value);
    if (!n || !std::isfinite(*n)) return false;
    number = *n;
    return true;
}

QString SummaryNumberText(double number)
{
    // The largest finite double needs a sign, 309 digits, a point and six decimals, 317 characters
    // in all, so the conversion cannot run out of room.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6);
    QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    TrimTrailingZeros(text);
    // A tiny negative such as -0.0000001 is written as "-0.000000" and trimmed to "-0".
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// What one group keeps for one statistic. The spreads use Welford's running
// mean and sum of squared deviations: exact to rounding without keeping the
// group's numbers.
struct SummaryAccumulator::Cell {
    // Counts the numbers taken in, not the rows, so it can be smaller than the group's rows.
    int64_t count = 0;
    double minimum = 0, maximum = 0, sum = 0, mean = 0, squares = 0;
    FieldValue first, last;
    // Tells that first is taken, even when the value taken was null.
    bool seen = false;
};

struct SummaryAccumulator::Group {
    FieldValue value;
    int64_t rows = 0;
    std::vector<Cell> cells;
};

SummaryAccumulator::SummaryAccumulator(std::vector<SummaryStatistic> statistics) : statistics_(std::move(statistics))
{
}

// Defined here, where Group is complete, because unique_ptr needs the full type to delete it.
SummaryAccumulator::~SummaryAccumulator() = default;

// values must hold one entry for each statistic, in the order given to the constructor.
void SummaryAccumulator::add(const FieldValue& group, const FieldValue* values)
{
    size_t g;
    // Null has its own slot outside index_, so it never shares a group with a value whose text is
    // empty.
    if (kv::engine::isNull(group)) {
        if (nullGroup_ == SIZE_MAX) {
            nullGroup_ = groups_.size();
            groups_.push_back(std::make_unique<Group>());
            groups_.back()->cells.resize(statistics_.size());
        }
        g = nullGroup_;
    } else {
        std::string key = kv::engine::toText(group);
        // Groups are matched by text. The index stored for a new key is the size before the push
        // below, which is the position the new group then takes.
        auto [it, added] = index_.try_emplace(std::move(key), groups_.size());
        if (added) {
            groups_.push_back(std::make_unique<Group>());
            groups_.back()->value = FieldValue{it->first};
            groups_.back()->cells.resize(statistics_.size());
        }
        g = it->second;
    }
    Group& entry = *groups_[g];
    ++entry.rows;
    for (size_t i = 0; i < statistics_.size(); ++i) {
        Cell& c = entry.cells[i];
        const FieldValue& v = values[i];
        const SummaryStatistic s = statistics_[i];
        if (s == SummaryStatistic::First || s == SummaryStatistic::Last) {
            if (!c.seen) c.first = v;
            c.last = v;
            c.seen = true;
            continue;
        }
        double x;
        if (!SummaryNumber(v, x)) continue;
        // The first number seeds both extremes; otherwise the initial 0 would be the minimum of 5
        // and 7.
        if (c.count == 0) c.minimum = c.maximum = x;
        c.minimum = std::min(c.minimum, x);
        c.maximum = std::max(c.maximum, x);
        c.sum += x;
        ++c.count;
        // delta uses the mean before this number, the last factor the mean after it, so the order
        // matters. For 2 then 4: delta 2, mean 3, squares 2 * (4 - 3) = 2.
        const double delta = x - c.mean;
        c.mean += delta / double(c.count);
        c.squares += delta * (x - c.mean);
    }
}

std::vector<std::vector<FieldValue>> SummaryAccumulator::rows() const
{
    std::vector<std::vector<FieldValue>> out;
    out.reserve(groups_.size());
    for (const auto& g : groups_) {
        std::vector<FieldValue> row;
        row.reserve(2 + statistics_.size());
        row.push_back(g->value);
        row.push_back(g->rows);
        for (size_t i = 0; i < statistics_.size(); ++i) {
            const Cell& c = g->cells[i];
            const SummaryStatistic s = statistics_[i];
            if (s == SummaryStatistic::First || s == SummaryStatistic::Last) {
                const FieldValue& v = s == SummaryStatistic::First ? c.first : c.last;
                // Given as text to suit the kSummaryText column; null stays null instead of
                // becoming an empty text.
                row.push_back(kv::engine::isNull(v) ? FieldValue{} : FieldValue{kv::engine::toText(v)});
                continue;
            }
            // A group without a number has no statistic: null, never 0.
            if (c.count == 0) {
                row.emplace_back();
                continue;
            }
            const double n = double(c.count);
            double r = 0;
            switch (s) {
            case SummaryStatistic::Minimum: r = c.minimum; break;
            case SummaryStatistic::Maximum: r = c.maximum; break;
            case SummaryStatistic::Average: r = c.sum / n; break;
            case SummaryStatistic::Sum: r = c.sum; break;
            // Both spreads divide by n, not n - 1: 2 and 4 give squares 2, variance 1 and
            // deviation 1. The lower bound keeps a negative out of the square root.
            case SummaryStatistic::StandardDeviation: r = std::sqrt(std::max(0.0, c.squares / n)); break;
            case SummaryStatistic::Variance: r = std::max(0.0, c.squares / n); break;
            default: break;
            }
            row.push_back(r);
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace kv::tables
