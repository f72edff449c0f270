/*
 * Computes the boxes of the default page from fractions of the page's width and height, with y
 * growing upwards. Border and frame come first, because the strip between them sizes the arrow,
 * scale bar and legend.
 */
#include "layout/DefaultPageLayout.h"

#include <cmath>

namespace kv::layout {

DefaultPageLayout ComputeDefaultPageLayout(const CKvVovRect& page, double pageWidth, double pageHeight,
                                           double sizeFactor)
{
    DefaultPageLayout d;
    const double W = std::abs(page.right - page.left), H = std::abs(page.top - page.bottom);
    const double cx = (page.left + page.right) / 2, cy = (page.top + page.bottom) / 2;
    d.border = {cx - 0.46 * W, cy - 0.46 * H, cx + 0.46 * W, cy + 0.46 * H};
    // The terms reduce to cy + 0.39 H for the frame's top and cy - 0.32 H for its bottom. With H =
    // 297 and cy = 148.5 the frame runs from 53.46 to 264.33, and the band is 41.58 high.
    const double frameTop = d.border.maxy + 2 * ((cy + 0.425 * H) - d.border.maxy);
    const double frameBottom = d.border.miny - 4 * (d.border.miny - (cy - 0.425 * H));
    d.frame = {cx - 0.425 * W, frameBottom, cx + 0.425 * W, frameTop};
    d.band = frameBottom - d.border.miny;
    d.titleAnchor = {(d.border.minx + d.border.maxx) / 2, frameTop};
    d.titlePoints = std::trunc(44 * sizeFactor);

    const double arrowSide = 0.75 * d.band;
    const double ax = cx + (d.frame.maxx - cx) / 4, ay = (frameBottom + d.border.miny) / 2;
    d.northArrow = {ax - arrowSide / 2, ay - arrowSide / 2, ax + arrowSide / 2, ay + arrowSide / 2};

    const double third = (cx - d.border.minx) / 3;
    const double barLeft = d.border.minx + third / 2;
    d.scaleBar = {barLeft, frameBottom - d.band / 3, barLeft + 2 * third, frameBottom - d.band / 6};

    const double k = std::trunc(d.band / 4);
    d.legend = {(d.frame.minx + d.frame.maxx) / 2 + (d.frame.maxx - d.frame.minx) / 4, d.border.miny + k, d.frame.maxx,
                frameBottom - k};

    // On a 210 x 297 page the step is 14 and the first corner lies at (224, 283).
    d.extraFrameStep = pageWidth / 15;
    d.firstExtraFrame = {pageWidth + pageWidth / 15, pageHeight - pageWidth / 15};
    return d;
}

}  // namespace kv::layout
