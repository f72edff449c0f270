/*
 * Reduces field values to whole numbers, reals or folded texts and compares sort records by them.
 * CompareSortRecords picks the reduction by each key's kind and falls back to the row number, so
 * records with different rows never tie. Values that cannot be read as numbers become 0, which
 * keeps the order consistent for a sort.
 */
#include "tables/SortComparison.h"

#include <QString>
#include <cmath>
#include <limits>

#include "platform/com/AsciiChars.h"

using kv::engine::FieldValue;

namespace {

int64_t truncated(double d)
{
    // Not-a-number fails both limit tests below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(d)) return 0;
    // Beyond the range of a 64-bit integer the ends stand for it (2^63 is exact).
    constexpr double kLimit = 9223372036854775808.0;
    // The largest int64_t is 2^63 - 1, so 2^63 itself must already be caught here.
    if (d >= kLimit) return std::numeric_limits<int64_t>::max();
    if (d <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

}  // namespace

int64_t VariantToWholeNumber(const FieldValue& value)
{
    // Returned without passing through double, which holds every whole number exactly only up to
    // 2^53.
    if (const auto* i = std::get_if<int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return truncated(*d);
    if (std::holds_alternative<std::string>(value)) {
        const auto number = kv::engine::toNumber(value);
        return number ? truncated(*number) : 0;
    }
    return 0;
}

double VariantToSortReal(const FieldValue& value)
{
    const auto number = kv::engine::toNumber(value);
    // A not-a-number let through would compare as greater from both sides and break the ordering a
    // sort requires.
    return number && !std::isnan(*number) ? *number : 0.0;
}

int CompareVariantsAsReal(const FieldValue& left, const FieldValue& right)
{
    const double l = VariantToSortReal(left), r = VariantToSortReal(right);
    return l == r ? 0 : (l < r ? -1 : 1);
}

std::string SortTextKey(const FieldValue& value)
{
    std::string text = kv::engine::toText(value);
    bool ascii = true;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        c = kv::com::asciiLower(c);
    }
    if (ascii) return text;
    // Folds the whole text again, including any leading ASCII letters the loop has already
    // lowered.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

bool CompareSortRecords(const SortRecord& left, const SortRecord& right)
{
    const size_t keys = std::min(left.values.size(), right.values.size());
    for (size_t k = 0; k < keys; ++k) {
        // A key without a recorded kind compares as text.
        const int32_t kind = k < left.kinds.size() ? left.kinds[k] : kSortKeyText;
        int order = 0;
        if (kind == kSortKeyWhole) {
            const int64_t l = VariantToWholeNumber(left.values[k]), r = VariantToWholeNumber(right.values[k]);
            // Compared rather than subtracted, since a difference of two 64-bit values can
            // overflow.
            order = l == r ? 0 : (l < r ? -1 : 1);
        } else if (kind == kSortKeyReal) {
            order = CompareVariantsAsReal(left.values[k], right.values[k]);
        } else {
            order = SortTextKey(left.values[k]).compare(SortTextKey(right.values[k]));
        }
        if (order != 0) return order < 0;
    }
    return left.row < right.row;
}
