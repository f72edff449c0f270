#pragma once
// Where reading of an old project starts. The old file is not read from its
// beginning: the version record and the caption of the old main frame's About
// item are found by byte search, the first match of each counting.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>

namespace kv::legacy {

// The version text "1.0.1.4" of the version record.
inline constexpr char kLegacyVersionText[] = "1.0.1.4";
// The About caption's start in the Chinese program (Big5) and the English one.
inline constexpr char kLegacyBig5Marker[] = "\xC3\xF6\xA9\xF3\x20\x4B\x65";
inline constexpr char kLegacyEnglishMarker[] = "&About Ke";

// The offset of the first "1.0.1.4" (the byte before it is its length byte);
// none when absent.
std::optional<qsizetype> findLegacyVersion(const QByteArray& file);

struct LegacyMarker {
    qsizetype offset = 0;
    // The code page (iconv name) of the program that wrote the file: the
    // Chinese program's text is Big5, the English one's Windows-1252.
    std::string codePage;
};
// The first offset where either About caption begins; none when neither occurs.
std::optional<LegacyMarker> findLegacyMainFrameMarker(const QByteArray& file);

}  // namespace kv::legacy
