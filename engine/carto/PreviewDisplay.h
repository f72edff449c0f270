#pragma once
// A display that lends a painter to symbols drawing outside a map: previews,
// legend patches. Points become pixels by the factor lent with the painter.
#include "engine/display/Display.h"

namespace kv::engine {

class PreviewDisplay : public DisplayBase<IDisplay> {
public:
    void lend(QPainter* p, double ptpx)
    {
        painter_ = p;
        ptpx_ = ptpx;
    }
    double pointsToPixels() override { return ptpx_; }

private:
    double ptpx_ = 1;
};

}  // namespace kv::engine
