#pragma once
// The marks of a page ruler: where its ticks and labels fall for the sheet's
// width on the screen, the page unit and the zoom. The ruler counts whole
// inches (page unit 0) or centimetres (any other unit) from the sheet's
// edge; at 50 % or less only every s-th unit is marked, s = floor(100 / zoom).
#include <vector>

namespace kv::layout {

struct RulerTick {
    int offset = 0;  // pixels from the sheet's edge along the ruler
    int length = 0;  // 0: a unit tick across the ruler; else the pixels of a short tick
    int label = 0;   // the number written beside a unit tick; 0 for none
};

struct RulerScale {
    double unitPixels = 0;  // pixels per inch or centimetre
    int labelStep = 1;      // every how many units are marked
    bool sparse = false;    // zoom at 50 % or less
    std::vector<RulerTick> ticks;
};

// extent: the sheet's length along the ruler in pixels; pixelsPerMm: its
// pixels per page millimetre; pageUnit: 0 inches, 1 centimetres, 2
// millimetres; zoomPercent: the page zoom (100: a page millimetre shows as a
// screen millimetre).
RulerScale ComputeRulerScale(int extent, double pixelsPerMm, int pageUnit, double zoomPercent);

}  // namespace kv::layout
