#pragma once
// The Grid Maker's work: a polygon layer of rectangular cells covering an
// extent, every cell named by its column ("A", "B", ... "Z", "AA", ...) and
// its row number from the top, written into a new KVG file or shapefile.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

// Column n (from 0) in the letters of spreadsheet columns: 0 "A", 25 "Z",
// 26 "AA", 701 "ZZ", 702 "AAA".
QString GridColumnName(uint32_t column);

// The cells of a grid: columns x rows cells of one size, the first at the top left.
struct GridPlan {
    uint32_t columns = 0;
    uint32_t rows = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    double x0 = 0;  // top-left corner
    double y0 = 0;
    // Cells to write: both sizes and both counts set.
    bool usable() const { return columns > 0 && rows > 0 && cellWidth > 0 && cellHeight > 0; }
};

// The extent (left < right, bottom < top) cut into columns x rows cells.
// Sizes stay 0 in a direction where the extent or the count is empty.
GridPlan GridByCount(double left, double top, double right, double bottom, uint32_t columns, uint32_t rows);
// Cells of the given size over the extent, as many as it takes to cover it
// (counts stay 0 in a direction where the extent or the size is empty).
GridPlan GridBySize(double left, double top, double right, double bottom, double width, double height);
// The top-left corner: a grid larger than the extent overhangs it by half
// the excess on each side.
void PlaceGrid(GridPlan& plan, double left, double top, double right, double bottom);

struct GridOutcome {
    enum Result { Written, Cancelled, Failed } result = Failed;
    int64_t cells = 0;
    QString message;  // why it failed, in words naming the file
};

// Writes the cells row by row from the top, each row left to right, with
// "Col_Name" and "Row_Name" (texts of 10), in the system sr (none: no
// system). progress gets 0..100; a cancel (read between cells) or a failure
// removes what the run had made.
GridOutcome BuildGridLayer(const GridPlan& plan, const QString& path, ISpatialReference* sr,
                           const std::function<void(int)>& progress, const std::atomic<bool>* cancel);

}  // namespace kv::tools
