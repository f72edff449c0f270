/*
 * Finds the byte offsets where reading of an old project starts, and takes its text encoding from
 * whichever About caption comes first.
 */
#include "legacy/LegacyAnchors.h"

namespace kv::legacy {

std::optional<qsizetype> findLegacyVersion(const QByteArray& file)
{
    const qsizetype at = file.indexOf(QByteArrayView(kLegacyVersionText));
    if (at < 0) return std::nullopt;
    return at;
}

std::optional<LegacyMarker> findLegacyMainFrameMarker(const QByteArray& file)
{
    const qsizetype big5 = file.indexOf(QByteArrayView(kLegacyBig5Marker));
    const qsizetype english = file.indexOf(QByteArrayView(kLegacyEnglishMarker));
    if (big5 < 0 && english < 0) return std::nullopt;
    // An absent caption has a negative offset, which must not win as the smaller number.
    if (english < 0 || (big5 >= 0 && big5 <= english)) return LegacyMarker{big5, "BIG5"};
    return LegacyMarker{english, "CP1252"};
}

}  // namespace kv::legacy
