#pragma once
// A label placer that refuses overlaps with a grid of occupied screen cells.
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/display/IDisplay.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class OccupancyLabelPlacer : public kv::com::ComObject<ILabelPlacer> {
public:
    explicit OccupancyLabelPlacer(int cellSize = 4) : cell_(cellSize > 0 ? cellSize : 4) {}

    void bind(IDisplay* display) override;
    bool tryPlace(const QRectF& rect) override;
    void occupy(const QRectF& rect) override;

private:
    bool cells(const QRectF& rect, int& x0, int& y0, int& x1, int& y1) const;

    int cell_;
    QRect frame_;
    int cols_ = 0, rows_ = 0;
    std::vector<uint8_t> grid_;
};

}  // namespace kv::engine
