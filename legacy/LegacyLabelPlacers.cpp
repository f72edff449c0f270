/*
 * Reads one label-placer record from the old stream into a plain LegacyLabelPlacer. The fields are
 * taken strictly in stored order, since the stream has no tags to find them by; the format number
 * and the layer's geometry decide which follow.
 */
#include "legacy/LegacyLabelPlacers.h"

#include <string>

#include "legacy/LegacyStream.h"
#include "platform/storage/ArchiveError.h"

namespace kv::legacy {

LegacyLabelPlacer readLegacyLabelPlacer(LegacyStream& in, LegacyShapeKind geometry)
{
    LegacyLabelPlacer p;
    p.geometry = geometry;
    const bool current = in.format() >= 3003;
    p.first = in.int32();
    p.firstScale = in.float64();
    p.secondScale = in.float64();
    p.labelsOn = in.int32();
    p.field = in.text();
    p.secondText = in.text();
    int32_t flagA = 0, flagB = 0;
    if (!current) {
        flagA = in.int32();
        flagB = in.int32();
    }
    p.textSymbol = readLegacyTextSymbol(in);
    if (current) {
        p.placementNumber = in.float64();
        p.negated = in.int32();
        p.placementMode = in.int32();
        p.shortFlag = in.int32();
        p.placementOption = in.int32();
    } else {
        // The first flag wins: set, it gives mode 0; else the second gives 2, and neither gives 1.
        p.placementMode = flagA != 0 ? 0 : flagB != 0 ? 2 : 1;
    }
    if (geometry == LegacyShapeKind::Polygon) return p;
    if (!current) {
        // Read only to move the stream past them; the point and line fields keep their defaults.
        for (int i = 0; i < 3; ++i) in.int32();
        return p;
    }
    if (geometry == LegacyShapeKind::Line) {
        p.firstLineCode = in.int32();
        p.secondLineCode = in.int32();
        p.lineValue = in.int32();
        return p;
    }
    p.pointMode = in.int32();
    for (uint8_t& v : p.positions) v = in.uint8();
    // The framework's collection count (16 bits, 0xFFFF escaping to 32).
    const uint64_t n = in.archive().readCount();
    // Checked before the reserve, so a damaged count cannot ask for huge memory. Dividing avoids
    // overflowing n * 8: 20 bytes left hold 2 values, so a count of 3 throws.
    if (n > uint64_t(in.remaining()) / 8)
        throw kv::storage::ArchiveError(kv::storage::ArchiveError::endOfFile,
                                        "Unexpected end of the archive: " + std::to_string(n) +
                                            " label values are more than the bytes left can hold");
    p.values.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i) p.values.push_back(in.float64());
    p.pointText = in.text();
    p.pointOption = in.int32();
    return p;
}

}  // namespace kv::legacy
