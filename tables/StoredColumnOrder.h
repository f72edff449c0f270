#pragma once
// The column order and frozen columns that a layer's field display settings
// keep, turned into the grid's order when a table window first loads.
#include <vector>

// What the display settings keep for the field of one data column.
struct StoredColumnPlace {
    // False when the field has no display entry (it then keeps its place in
    // load order after the placed ones).
    bool known = false;
    // The stored display position (1 = first after the record selectors).
    int position = 0;
    bool frozen = false;
};

// The data columns (from 1) in their display order, one per data column of
// `columns` (columns[i] describes data column i + 1). Each known column takes
// its stored position, or the nearest free one after it, else before it;
// gaps close up. frozenCount gets the number of frozen columns, at most all
// but one data column.
std::vector<int> StoredColumnOrder(const std::vector<StoredColumnPlace>& columns, int& frozenCount);
