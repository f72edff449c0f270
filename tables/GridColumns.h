#pragma once
// How the table windows size and classify their columns, and which rows their
// page cache holds for the rows in view.
#include <cstdint>

namespace kv::tables {

// Value kinds of grid columns.
enum ColumnKind : int { kKindText = 0,
                        kKindWhole = 1,
                        kKindReal = 2 };

// The width a field's column starts with: text fields 10 pixels per
// character held to 100..200, every other field 100.
int FieldColumnWidth(int32_t type, int32_t length);
// The value kind of a field: text, a real number when it keeps decimals (or
// is the decimal type), else a whole number. Real types carrying the type
// flag count as other types, as the loaders have always read them.
int FieldColumnKind(int32_t type, int32_t decimals);
// The record selectors' width: 16 without visible whole-number identifiers,
// else 52, or 72 from 100000 records on.
int SelectorColumnWidth(bool wholeNumberIds, bool idFieldHidden, int recordsShown);
// A captured column-0 width gives way to the computed one only when one of
// them is 16 or less and the other more.
int KeptSelectorWidth(int captured, int computed);

// The rows a page cache loads for the visible rows first..last of a grid of
// rowCount rows (heading included): three more on each side, held to the
// data rows.
struct CacheRows {
    int first = 0;
    int count = 0;
};
CacheRows CacheRowsFor(int firstVisible, int lastVisible, int rowCount);

}  // namespace kv::tables
