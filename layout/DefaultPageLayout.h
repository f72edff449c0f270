#pragma once
// Where the default page content of a sheet goes: every place derives from
// the page rectangle (millimetres), so the composition looks the same on any
// paper.
#include "engine/geometry/WksTypes.h"
#include "layout/PageRects.h"

namespace kv::layout {

struct DefaultPageLayout {
    WKSEnvelope border;      // the page scaled by 0.92 about its centre
    WKSEnvelope frame;       // the main map frame
    double band = 0;         // the strip between frame and border below the frame
    WKSPoint titleAnchor;    // the title's anchor: centre of the border, frame top
    double titlePoints = 0;  // the title's type size
    WKSEnvelope northArrow;  // a square centred in the band right of the centre
    WKSEnvelope scaleBar;
    WKSEnvelope legend;
    // Top-left corner of the first frame of a further map, beside the sheet,
    // and the diagonal step from one to the next.
    WKSPoint firstExtraFrame;
    double extraFrameStep = 0;
};

// sizeFactor: the sheet's size against A4 (1 for A4).
DefaultPageLayout ComputeDefaultPageLayout(const CKvVovRect& page, double pageWidth, double pageHeight,
                                           double sizeFactor);

}  // namespace kv::layout
