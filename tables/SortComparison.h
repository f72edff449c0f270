#pragma once
// How the rows of a table window compare when they are sorted: by the value
// kind of each sort key (0 text, 1 whole number, 2 real number), the first
// key that differs deciding, then the load order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"

// Sort key kinds: the value kinds of the grid's columns.
enum SortKeyKind : int32_t { kSortKeyText = 0,
                             kSortKeyWhole = 1,
                             kSortKeyReal = 2 };

// A value as a whole number: numbers truncated towards zero (beyond the 64-bit
// range held at its ends), a text that parses whole as a decimal number
// ("12", " 1.5e3 ") truncated likewise, anything else ("12a", empty, null) 0.
int64_t VariantToWholeNumber(const kv::engine::FieldValue& value);
// A value as a real number for sorting: numbers as they are, a text that parses
// whole as a number, anything else (null, other text, not-a-number) 0.
double VariantToSortReal(const kv::engine::FieldValue& value);
// 0 for equal, -1 when left is smaller, 1 otherwise, after VariantToSortReal.
int CompareVariantsAsReal(const kv::engine::FieldValue& left, const kv::engine::FieldValue& right);
// The text a value is compared by in a text column, folded so that texts that
// differ only in case are equal (null gives the empty text). Byte order of two
// folded texts is their order.
std::string SortTextKey(const kv::engine::FieldValue& value);

// One record of a sort: its place in load order, its key, and its values of
// the sort keys with the kind of each.
struct SortRecord {
    int32_t row = 0;
    int32_t oid = 0;
    std::vector<int32_t> kinds;
    std::vector<kv::engine::FieldValue> values;
};

// True when left goes before right: the first key whose values differ by the
// key's kind decides (smaller first); all equal, the smaller row first.
bool CompareSortRecords(const SortRecord& left, const SortRecord& right);
