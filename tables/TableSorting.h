#pragma once
// Sorting the rows of the table windows: Sort Ascending and Sort Descending
// of the field menu, on the clicked column or on the selected columns, and
// the grid's own sort by one column (a reload that restores a sort asks for
// it). Sorting only reorders the rows; their keys and marks go with them.
// Large tables are sorted away from the interface thread with progress and
// Cancel; until the new order is there the rows stay as they were.
#include <cstdint>
#include <vector>

class TableSortJob;
namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
class TableWindow;
}

bool tableSortCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableSortCommand(kv::tables::LayerTableWindow& window, int id);
bool dbTableSortCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableSortCommand(kv::tables::StandaloneTableWindow& window, int id);

// Sort Ascending and Sort Descending of a layer's window: by the clicked or
// the selected column, or by several selected columns (the last listed
// deciding first).
void SortBySelectedColumns(kv::tables::TableWindow& window, bool ascending);

// The grid's own sort by one column (a reload that restores a sort): the
// rows are reordered here, so the grid has nothing left to do.
void SortRowsByColumn(kv::tables::TableWindow& window, int column, bool ascending);

// The sort under way in a window (none when none).
TableSortJob* RunningTableSort(kv::tables::TableWindow& window);

// Tables up to this many rows are sorted at once on the interface thread.
inline constexpr int kSortAtOnceRows = 20000;
