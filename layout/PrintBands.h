#pragma once
// The bands a page is printed in: each band's picture at the printer's full
// width stays under 256 MB at three bytes per pixel. Neighbouring bands
// overlap by a tenth of an inch so that what a band edge cuts is drawn whole;
// the inner half of each overlap is left out of the rows a band paints.
#include <vector>

namespace kv::layout {

struct PrintBand {
    // Device rows the band's transformation covers: [frameTop, frameBottom).
    int frameTop = 0;
    int frameBottom = 0;
    // Device rows the band paints: [drawTop, drawBottom).
    int drawTop = 0;
    int drawBottom = 0;
    // Page values (y up) at frameTop and frameBottom.
    double yTop = 0;
    double yBottom = 0;
};

struct PrintBandPlan {
    int rowsPerBand = 0;
    int overlap = 0;  // rows shared by neighbouring bands on each inner side
    int inner = 0;    // rows of each overlap a band leaves out
    std::vector<PrintBand> bands;
};

// The bands of a sheet of physicalWidth x physicalHeight printer pixels at
// dpi, showing page values y0 (bottom row) to y1 (top row).
PrintBandPlan PlanPrintBands(int physicalWidth, int physicalHeight, int dpi, double y0, double y1);

}  // namespace kv::layout
