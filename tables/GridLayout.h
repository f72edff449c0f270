#pragma once
// The column layout a table window keeps across its reloads: widths, order,
// frozen and selected columns, the heading height, the current cell and the
// sort. A reload captures it first and puts it back afterwards, finding each
// column again by its heading, kind and field. On a layer window's first load
// the order and frozen columns come from the layer's field display settings,
// and before a document is saved the window writes its widths and order
// back into them.
#include <QString>
#include <vector>

namespace kv::tables {
class LayerTableWindow;
class TableWindow;
}

struct SavedGridColumn {
    int width = 0;
    int kind = 0;
    bool headingSelected = false;
    bool frozen = false;
    int field = -99;
    QString heading;
};

struct SavedGridLayout {
    std::vector<SavedGridColumn> columns;
    // Fixed columns + frozen columns.
    int frozenBoundary = 1;
    int headingHeight = 12;
    int currentRow = -1;
    int currentColumn = -1;
    // The sort: display position (negative: none), direction, field and heading.
    int sortColumn = -1;
    bool sortAscending = true;
    int sortField = -99;
    QString sortHeading;
};

// Captures the window's grid layout (before a reload).
SavedGridLayout CaptureGridLayout(kv::tables::TableWindow& window);
// Puts a captured layout back on the reloaded grid.
void RestoreGridLayout(kv::tables::TableWindow& window, const SavedGridLayout& saved);
// Before a reload: captures the layout and keeps it with the window.
void KeepGridLayoutForReload(kv::tables::TableWindow& window);
// After a reload: puts the kept layout back (firstLoad: a layer's window
// takes the layout stored with the layer instead).
void RestoreGridLayoutAfterReload(kv::tables::TableWindow& window, bool firstLoad);
// The first load of a layer's window: the column order and frozen columns
// that the layer's field display settings keep.
void ApplyStoredColumnLayout(kv::tables::LayerTableWindow& window);
// Writes the window's column widths, order and frozen columns into the
// layer's field display settings.
void StoreColumnLayout(kv::tables::LayerTableWindow& window);
