#pragma once
// The four symbol records of old projects (line, fill, point, text) and the
// values their conversion into today's symbols takes from them. The records
// have no length and no version of their own; their owner knows their kind.
#include <QString>
#include <cstdint>
#include <optional>

namespace kv::legacy {

class LegacyStream;

struct LegacyLineSymbol {
    int32_t kind = 0;
    int32_t a = 0;
    double width = 0;
    int32_t b = 0, c = 0, d = 0, e = 0;
    uint8_t flag = 0;
    QString name;
};

struct LegacyFillSymbol {
    int32_t kind = 0;
    int32_t a = 0, b = 0, c = 0;
    uint8_t flag1 = 0, flag2 = 0;
    QString name;
    LegacyLineSymbol outline;
};

// Style 255 is a character marker (font, character, colour); any other style a
// simple marker with a fill. Both forms are stored whole.
inline constexpr int32_t kLegacyCharacterMarkerStyle = 255;
struct LegacyPointSymbol {
    int32_t kind = 0;
    int32_t style = 0;
    double size = 0, p = 0, q = 0, r = 0;
    QString name;
    QString fontName;
    int32_t character = 0;
    int32_t colour = 0;
    LegacyFillSymbol fill;
    bool characterMarker() const { return style == kLegacyCharacterMarkerStyle; }
};

struct LegacyTextSymbol {
    int32_t kind = 0;
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    QString faceName;
    int32_t colour = 0;
    int32_t t = 0;
    int32_t switchValue = 0;
    int32_t u = 0;
    double v = 0;
    int32_t w = 0, x = 0, y = 0;
};

LegacyLineSymbol readLegacyLineSymbol(LegacyStream& in);
LegacyFillSymbol readLegacyFillSymbol(LegacyStream& in);
// Always reads the trailing fill record (with its outline), also for a
// character marker that does not use it.
LegacyPointSymbol readLegacyPointSymbol(LegacyStream& in);
// 100 bytes; the face name is 32 bytes of 8-bit text in the file's code page.
LegacyTextSymbol readLegacyTextSymbol(LegacyStream& in);
// The old font alone: the 28 numeric bytes of the font record, then the face
// name (32 bytes), into the font fields of s.
void readLegacyFont(LegacyStream& in, LegacyTextSymbol& s);

// The font size in points from the stored height: |3 * height / 4|, the
// division truncating (-16 gives 12 points, 15 gives 11).
int32_t legacyFontPoints(int32_t height);
// The simple marker's value P as the whole number it takes: truncated toward
// zero (45.9 gives 45, -45.9 gives -45); none when P is no number or lies
// outside the 32-bit range.
std::optional<int32_t> legacyMarkerWholeValue(double p);
// A line width as the single-precision value it takes; none when it does not
// fit.
std::optional<float> legacyLineWidth(double width);
// The text symbol's switch as the 0/1 value it sets: 1 when the switch is 0.
inline int16_t legacyTextSwitch(int32_t value) { return value == 0 ? 1 : 0; }

}  // namespace kv::legacy
