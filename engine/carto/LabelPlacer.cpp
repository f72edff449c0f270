/*
 * Keeps labels apart with a grid of square cells laid over the device frame. bind sizes and clears
 * the grid and has to come first; tryPlace and occupy then mark the cells a label covers. Labels
 * that do not touch can still clash by sharing a cell.
 */
#include "engine/carto/LabelPlacer.h"

#include <cmath>

namespace kv::engine {

void OccupancyLabelPlacer::bind(IDisplay* display)
{
    frame_ = display ? display->transformation()->deviceFrame() : QRect();
    // Rounded up so that a partial cell at the edge counts: a width of 10 with cells of 4 gives 3
    // columns. Without a display there are no cells and tryPlace refuses everything.
    cols_ = (std::max(frame_.width(), 0) + cell_ - 1) / cell_;
    rows_ = (std::max(frame_.height(), 0) + cell_ - 1) / cell_;
    grid_.assign(static_cast<size_t>(cols_) * rows_, 0);
}

bool OccupancyLabelPlacer::cells(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const
{
    // floor, not plain truncation, so that a position just outside the frame gives -1 and not 0.
    x0 = static_cast<int>(std::floor((r.left() - frame_.left()) / cell_));
    y0 = static_cast<int>(std::floor((r.top() - frame_.top()) / cell_));
    x1 = static_cast<int>(std::floor((r.right() - frame_.left()) / cell_));
    y1 = static_cast<int>(std::floor((r.bottom() - frame_.top()) / cell_));
    // A label reaching out of the frame is not placed.
    return x0 >= 0 && y0 >= 0 && x1 < cols_ && y1 < rows_;
}

bool OccupancyLabelPlacer::tryPlace(const QRectF& r)
{
    int x0, y0, x1, y1;
    if (!cells(r, x0, y0, x1, y1)) return false;
    // Every cell is tested before one is marked, so a refusal leaves the grid unchanged.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (grid_[static_cast<size_t>(y) * cols_ + x]) return false;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) grid_[static_cast<size_t>(y) * cols_ + x] = 1;
    return true;
}

void OccupancyLabelPlacer::occupy(const QRectF& r)
{
    int x0, y0, x1, y1;
    cells(r, x0, y0, x1, y1);
    // Clipped to the grid instead of refused; a rectangle wholly outside leaves nothing to mark.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cols_ - 1);
    y1 = std::min(y1, rows_ - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) grid_[static_cast<size_t>(y) * cols_ + x] = 1;
}

}  // namespace kv::engine
