/*
 * Plain arithmetic for column widths, value kinds and the rows to cache, with no state kept
 * between calls.
 */
#include "tables/GridColumns.h"

#include <algorithm>

#include "engine/data/FieldTypes.h"

namespace kv::tables {

using namespace kv::engine;

int FieldColumnWidth(int32_t type, int32_t length)
{
    if (!isTextFieldType(type)) return 100;
    // Multiplied in 64 bits so a very large length cannot overflow before the clamp: length 15
    // gives 150, length 254 gives 200.
    return int(std::clamp<int64_t>(int64_t(length) * 10, 100, 200));
}

int FieldColumnKind(int32_t type, int32_t decimals)
{
    if (isTextFieldType(type)) return kKindText;
    // The real-type test sees the type as given (flag included).
    switch (type) {
    case kFieldTypeSingle:
    case kFieldTypeDouble:
    case kFieldTypeDecimal:
    case kFieldTypeNumeric: return decimals >= 1 || type == kFieldTypeDecimal ? kKindReal : kKindWhole;
    default: return kKindWhole;
    }
}

int SelectorColumnWidth(bool wholeNumberIds, bool idFieldHidden, int recordsShown)
{
    if (!wholeNumberIds || idFieldHidden) return 16;
    return recordsShown <= 99999 ? 52 : 72;
}

int KeptSelectorWidth(int captured, int computed)
{
    const bool narrowCaptured = captured <= 16;
    const bool narrowComputed = computed <= 16;
    return narrowCaptured != narrowComputed ? computed : captured;
}

CacheRows CacheRowsFor(int firstVisible, int lastVisible, int rowCount)
{
    // Row 0 is the heading, so data ends at rowCount - 1: rows 10 to 98 of 100 give first 7, last
    // 99, count 93. A grid without data rows still yields a count of 1.
    const int first = firstVisible <= 4 ? 1 : firstVisible - 3;
    const int last = lastVisible > rowCount - 4 ? rowCount - 1 : lastVisible + 3;
    return {first, std::max(1, last - first + 1)};
}

}  // namespace kv::tables
