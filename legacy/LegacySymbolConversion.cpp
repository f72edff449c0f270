#include "legacy/LegacySymbolConversion.h"

#include <algorithm>
#include <cmath>

#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"

namespace kv::legacy {

using kv::com::ComPtr;

namespace {

// A stored size or width as this program's symbols take it: a damaged
// record's negative or non-numeric value draws with the fallback instead of
// refusing the whole project.
double legacyPoints(double v, double fallback) { return std::isfinite(v) && v >= 0 ? v : fallback; }
double legacyWidth(double width, double fallback)
{
    const auto w = legacyLineWidth(width);
    return w ? legacyPoints(double(*w), fallback) : fallback;
}

}  // namespace

ComPtr<ILineSymbol> makeLegacyLineSymbol(const LegacyLineSymbol& s)
{
    auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    // Pen styles beyond the six the old program offered draw solid.
    line->setStyle(s.a >= kLineSolid && s.a <= kLineNone ? s.a : kLineSolid);
    line->setWidth(legacyWidth(s.width, 1));
    line->setColor(uint32_t(s.b));
    return line.query<ILineSymbol>();
}

ComPtr<IFillSymbol> makeLegacyFillSymbol(const LegacyFillSymbol& s)
{
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setStyle(s.a == kFillHollow ? kFillHollow : kFillSolid);
    fill->setColor(uint32_t(s.b));
    fill->setOutline(makeLegacyLineSymbol(s.outline).get());
    return fill.query<IFillSymbol>();
}

ComPtr<IMarkerSymbol> makeLegacyPointSymbol(const LegacyPointSymbol& s)
{
    if (s.characterMarker()) {
        auto marker = kv::com::createInstance<ICharacterMarkerSymbol>(kv::engine::CLSID_CharacterMarkerSymbol);
        marker->setFontName(s.fontName.toStdString());
        marker->setCharacterIndex(s.character & 0xFFFF);
        marker->setColor(uint32_t(s.colour));
        marker->setSize(legacyPoints(s.size, 8));
        marker->setAngle(std::isfinite(s.p) ? s.p : 0);
        return marker.query<IMarkerSymbol>();
    }
    auto marker = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    marker->setStyle(s.style >= kMarkerCircle && s.style <= kMarkerDiamond ? s.style : kMarkerCircle);
    marker->setSize(legacyPoints(s.size, 8));
    marker->setAngle(double(legacyMarkerWholeValue(s.p).value_or(0)));
    // The marker is drawn with its fill record: the fill's colour inside, the
    // fill's outline around it (none when the outline's pen draws nothing).
    marker->setColor(s.fill.a == kFillHollow ? kNoColor : uint32_t(s.fill.b));
    const bool outlined = s.fill.outline.a != kLineNone;
    marker->setOutlineColor(outlined ? uint32_t(s.fill.outline.b) : kNoColor);
    marker->setOutlineWidth(outlined ? legacyWidth(s.fill.outline.width, 0) : 0.0);
    return marker.query<IMarkerSymbol>();
}

ComPtr<ITextSymbol> makeLegacyTextSymbol(const LegacyTextSymbol& s)
{
    auto text = kv::com::createInstance<ITextSymbol>(kv::engine::CLSID_TextSymbol);
    TextFont font;
    if (!s.faceName.isEmpty()) font.name = s.faceName.toStdString();
    const int32_t points = legacyFontPoints(s.height);
    if (points > 0) font.size = points;
    font.weight = s.weight & 0xFFFF;
    // 0 asks for the normal weight; a weight past the heaviest (a damaged
    // record) takes the heaviest rather than losing the text.
    if (font.weight <= 0) font.weight = 400;
    font.weight = std::min(font.weight, 1000);
    font.italic = s.italic != 0;
    font.underline = s.underline != 0;
    font.strikethrough = s.strikeOut != 0;
    font.charset = s.charSet;
    text->setFont(font);
    text->setColor(uint32_t(s.colour));
    return text;
}

ComPtr<ISymbol> makeLegacySymbol(const LegacyAnySymbol& s)
{
    if (const auto* p = std::get_if<LegacyPointSymbol>(&s)) return makeLegacyPointSymbol(*p).query<ISymbol>();
    if (const auto* l = std::get_if<LegacyLineSymbol>(&s)) return makeLegacyLineSymbol(*l).query<ISymbol>();
    if (const auto* f = std::get_if<LegacyFillSymbol>(&s)) return makeLegacyFillSymbol(*f).query<ISymbol>();
    return {};
}

}  // namespace kv::legacy
