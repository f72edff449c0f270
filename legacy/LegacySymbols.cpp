/*
 * Reads symbol records field by field in stored order, then offers helpers that turn stored
 * numbers into usable values. Records nest: a point record ends with a whole fill record, and a
 * fill record with a whole line record. Each reader must consume exactly its own bytes, because a
 * field left out or read at another width shifts everything read after it.
 */
#include "legacy/LegacySymbols.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "legacy/LegacyStream.h"

namespace kv::legacy {

namespace {

// Copies with memcpy because the block carries no alignment promise. The caller must keep at + 4
// within the block.
int32_t fromBytes(const QByteArray& bytes, int at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

}  // namespace

LegacyLineSymbol readLegacyLineSymbol(LegacyStream& in)
{
    LegacyLineSymbol s;
    s.kind = in.int32();
    s.a = in.int32();
    s.width = in.float64();
    s.b = in.int32();
    s.c = in.int32();
    s.d = in.int32();
    s.e = in.int32();
    s.flag = in.uint8();
    s.name = in.text();
    return s;
}

LegacyFillSymbol readLegacyFillSymbol(LegacyStream& in)
{
    LegacyFillSymbol s;
    s.kind = in.int32();
    s.a = in.int32();
    s.b = in.int32();
    s.c = in.int32();
    s.flag1 = in.uint8();
    s.flag2 = in.uint8();
    s.name = in.text();
    s.outline = readLegacyLineSymbol(in);
    return s;
}

LegacyPointSymbol readLegacyPointSymbol(LegacyStream& in)
{
    LegacyPointSymbol s;
    s.kind = in.int32();
    s.style = in.int32();
    s.size = in.float64();
    s.p = in.float64();
    s.q = in.float64();
    s.r = in.float64();
    s.name = in.text();
    s.fontName = in.text();
    s.character = in.int32();
    s.colour = in.int32();
    s.fill = readLegacyFillSymbol(in);
    return s;
}

void readLegacyFont(LegacyStream& in, LegacyTextSymbol& s)
{
    // Five 32-bit values fill bytes 0 to 19 and single bytes follow. Bytes 24 to 27 are consumed
    // but not kept.
    const QByteArray font = in.rawBytes(28);
    s.height = fromBytes(font, 0);
    s.width = fromBytes(font, 4);
    s.escapement = fromBytes(font, 8);
    s.orientation = fromBytes(font, 12);
    s.weight = fromBytes(font, 16);
    s.italic = static_cast<uint8_t>(font[20]);
    s.underline = static_cast<uint8_t>(font[21]);
    s.strikeOut = static_cast<uint8_t>(font[22]);
    s.charSet = static_cast<uint8_t>(font[23]);
    QByteArray face = in.rawBytes(32);
    // A name that fills all 32 bytes has no terminating zero.
    const qsizetype end = face.indexOf('\0');
    if (end >= 0) face.truncate(end);
    s.faceName = in.decode(face);
}

LegacyTextSymbol readLegacyTextSymbol(LegacyStream& in)
{
    LegacyTextSymbol s;
    s.kind = in.int32();
    readLegacyFont(in, s);
    s.colour = in.int32();
    s.t = in.int32();
    s.switchValue = in.int32();
    s.u = in.int32();
    const QByteArray v = in.rawBytes(8);
    std::memcpy(&s.v, v.constData(), sizeof s.v);
    s.w = in.int32();
    s.x = in.int32();
    s.y = in.int32();
    return s;
}

int32_t legacyFontPoints(int32_t height)
{
    // In 64 bits: 3 * height does not overflow for any stored height.
    return static_cast<int32_t>(std::llabs(3 * static_cast<int64_t>(height) / 4));
}

std::optional<int32_t> legacyMarkerWholeValue(double p)
{
    if (!std::isfinite(p)) return std::nullopt;
    const double whole = std::trunc(p);
    // Truncating first lets 2147483647.5 pass as 2147483647. Both limits are exact as doubles, so
    // the comparison does not round.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(whole);
}

std::optional<float> legacyLineWidth(double width)
{
    // NaN needs its own test because it compares false with everything; infinity fails the range
    // test.
    if (std::isnan(width) || std::fabs(width) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(width);
}

}  // namespace kv::legacy
