/*
 * Reads the old layout and legend records strictly in stored order; values that are not kept are
 * still read, because the next field starts where they end. The format number decides which fields
 * are present.
 */
#include "legacy/LegacyLayoutView.h"

#include "legacy/LegacyStream.h"

namespace kv::legacy {

void readLegacyLayoutView(LegacyStream& in, LegacyLayoutView& out)
{
    readLegacyDrawObjects(in, out.drawings);
    in.float64();
    if (in.format() >= 3003) in.float64();
    readLegacyRectangle(in);  // the view's extent: the page shows the sheet whole
    out.landscape = in.int32();
    in.int32();
    if (in.format() >= 3004) {
        LegacyPageSettings s;
        s.customPage = in.int32();
        s.paperSize = in.int32();
        s.customWidth = in.float64();
        s.customHeight = in.float64();
        s.unit = in.int32();
        s.landscape = in.int32();
        s.printerMargin = in.int32();
        in.rawBytes(2);
        out.settings = s;
    }
    const LegacyRectangle page = readLegacyRectangle(in);
    for (int list = 0; list < 4; ++list) {
        const int32_t n = in.count(8);
        in.rawBytes(int64_t{n} * 8);
    }
    // Set only after the four lists, so a break inside them leaves out.page empty although the
    // rectangle was already read.
    out.page = page;
}

void readLegacyLegendView(LegacyStream& in)
{
    in.text();
    in.text();
    in.rawBytes(in.count(1));
}

}  // namespace kv::legacy
