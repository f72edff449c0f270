/*
 * Reads the old map view record in stored order, passing on the drawings and the extent and
 * stepping over the other values.
 */
#include "legacy/LegacyMapView.h"

#include <cmath>

#include "legacy/LegacyStream.h"
#include "legacy/LegacySymbols.h"

namespace kv::legacy {

void readLegacyMapView(LegacyStream& in, std::vector<LegacyDrawObject>& drawings,
                       std::optional<LegacyRectangle>& extent)
{
    readLegacyDrawObjects(in, drawings);
    in.float64();
    if (in.format() >= 3003) in.float64();
    extent = readLegacyRectangle(in);
    // The rest of the old view's settings: read to the record's end, dropped.
    for (int i = 0; i < 3; ++i) in.int32();
    in.float64();
    in.int32();
    in.int32();
    // From format 3003 on this block stands before the last fill symbol, which older formats hold
    // too.
    if (in.format() >= 3003) {
        in.int32();
        in.rawBytes(16);
        in.int32();
        in.int32();
        readLegacyFillSymbol(in);
        in.int32();
        in.rawBytes(16);
        for (int i = 0; i < 3; ++i) in.int32();
    }
    readLegacyFillSymbol(in);
}

bool legacyExtentUsable(const LegacyRectangle& r)
{
    // An infinite edge could pass the comparisons alone; top must exceed bottom, so a flat or
    // flipped extent fails.
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom) &&
           r.right > r.left && r.top > r.bottom;
}

}  // namespace kv::legacy
