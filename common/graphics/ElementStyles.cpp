/*
 * Reads and changes the font and colours held in an element's symbols. For an element, a change is
 * made on a clone of its symbol, and the clone is set on the element only when something in it
 * really differs, which is also what the returned flag tells. Colours go from ApplyColorToElement
 * to colorSymbol, which picks the handler by the kind of symbol; readSymbol tests the kinds in the
 * same order for reading.
 */
#include "common/graphics/ElementStyles.h"

#include <QString>
#include <cmath>

#include "common/persist/ObjectXml.h"

using kv::com::ComPtr;

namespace {

// The first value is also the threshold: a weight of 600 reads as not bold.
constexpr int32_t kBold = 700, kNormal = 400;

// Sets a flag asked for (not 0) when it differs; true when it changed.
bool setFlag(bool& flag, int wanted)
{
    // With flag true, a wanted of 1 or 0 changes nothing and -1 clears it.
    if (wanted == 0 || flag == (wanted > 0)) return false;
    flag = wanted > 0;
    return true;
}

// A copy of the symbol to change: elements may share a symbol object, and
// the change is given back to the element alone.
template <class T>
ComPtr<T> ownCopy(ISymbol* symbol)
{
    // Null also when the clone is not a T; ApplyFontToElement relies on this to pass over elements
    // whose symbol is not a text symbol.
    return symbol ? CloneObject(ComPtr<ISymbol>(symbol)).query<T>() : ComPtr<T>();
}

bool lineVisible(ILineSymbol* line)
{
    auto simple = kv::com::query<ISimpleLineSymbol>(line);
    // A line can be hidden by its colour or, if simple, by its style, so both are tested. The line
    // must not be null.
    return line->color() != kNoColor && !(simple && simple->style() == kLineNone);
}

bool fillVisible(IFillSymbol* fill)
{
    auto simple = kv::com::query<ISimpleFillSymbol>(fill);
    return fill->color() != kNoColor && !(simple && simple->style() == kFillHollow);
}

// The colour of a line; kNoColor hides it, a colour shows a hidden one.
bool colorLine(ILineSymbol* line, uint32_t color)
{
    if (!line) return false;
    auto simple = kv::com::query<ISimpleLineSymbol>(line);
    bool changed = false;
    if (color == kNoColor) {
        if (!lineVisible(line)) return false;
        // A simple line is hidden by style alone and keeps its colour, so asking for that same
        // colour later changes only the style.
        if (simple) simple->setStyle(kLineNone);
        else
            line->setColor(kNoColor);
        return true;
    }
    // The style has to be put back as well, since a new colour alone would leave the line hidden.
    if (simple && simple->style() == kLineNone) {
        simple->setStyle(kLineSolid);
        changed = true;
    }
    if (line->color() != color) {
        line->setColor(color);
        changed = true;
    }
    return changed;
}

// Works as colorLine does, with the hollow style hiding a simple fill; the outline is not touched.
bool colorFill(IFillSymbol* fill, uint32_t color)
{
    if (!fill) return false;
    auto simple = kv::com::query<ISimpleFillSymbol>(fill);
    if (color == kNoColor) {
        if (!fillVisible(fill)) return false;
        if (simple) simple->setStyle(kFillHollow);
        else
            fill->setColor(kNoColor);
        return true;
    }
    bool changed = false;
    if (simple && simple->style() == kFillHollow) {
        simple->setStyle(kFillSolid);
        changed = true;
    }
    if (fill->color() != color) {
        fill->setColor(color);
        changed = true;
    }
    return changed;
}

// A fill's outline: a copy changed and given back (a fill hands out its own).
bool colorOutline(IFillSymbol* fill, uint32_t color)
{
    if (!fill) return false;
    auto outline = fill->outline();
    // A fill without an outline is not given one, whatever the colour asked for.
    if (!outline) return false;
    auto copy = ownCopy<ILineSymbol>(outline.get());
    if (!copy || !colorLine(copy.get(), color)) return false;
    fill->setOutline(copy.get());
    return true;
}

// Changes the symbol in place, so callers pass a clone. The first kind that fits decides: a line
// symbol asked for a fill colour returns false, and the later kinds are not tried.
bool colorSymbol(ISymbol* symbol, StyleColor which, uint32_t color)
{
    if (auto text = kv::com::query<ITextSymbol>(symbol)) {
        if (which != StyleColor::Text || text->color() == color) return false;
        text->setColor(color);
        return true;
    }
    if (auto line = kv::com::query<ILineSymbol>(symbol)) return which == StyleColor::Line && colorLine(line.get(), color);
    if (auto fill = kv::com::query<IFillSymbol>(symbol)) {
        if (which == StyleColor::Fill) return colorFill(fill.get(), color);
        return which == StyleColor::Line && colorOutline(fill.get(), color);
    }
    if (auto marker = kv::com::query<ISimpleMarkerSymbol>(symbol)) {
        if (which != StyleColor::Line || marker->outlineColor() == color) return false;
        marker->setOutlineColor(color);
        // An outline of no width would not show its new colour, so it gets one; hiding the outline
        // leaves the width alone.
        if (color != kNoColor && marker->outlineWidth() <= 0) marker->setOutlineWidth(0.5);
        return true;
    }
    return false;
}

// Writes only the values this kind of symbol has. A hidden line or fill gives kNoColor even when
// the symbol still stores a colour.
void readSymbol(ISymbol* symbol, ElementStyleValues& v)
{
    if (!symbol) return;
    if (auto text = kv::com::query<ITextSymbol>(symbol)) {
        ReadTextSymbolFont(text.get(), v.faceName, v.size, v.bold, v.italic, v.underline, v.strikeout);
        v.textColor = text->color();
    } else if (auto line = kv::com::query<ILineSymbol>(symbol)) {
        v.lineColor = lineVisible(line.get()) ? line->color() : kNoColor;
    } else if (auto fill = kv::com::query<IFillSymbol>(symbol)) {
        v.fillColor = fillVisible(fill.get()) ? fill->color() : kNoColor;
        if (auto outline = fill->outline()) v.lineColor = lineVisible(outline.get()) ? outline->color() : kNoColor;
    } else if (auto marker = kv::com::query<ISimpleMarkerSymbol>(symbol)) {
        v.lineColor = marker->outlineColor();
    }
}

}  // namespace

// Collects the changes in a copy of the font and sets it once at the end. The symbol passed in is
// itself altered, so a caller whose symbol may be shared passes a clone.
bool ApplyFontToTextSymbol(const FontDescription* desc, ITextSymbol* symbol, int size, int bold, int italic, int underline,
                           int strikeout)
{
    if (!symbol) return false;
    TextFont f = symbol->font();
    bool changed = false;
    if (desc && !desc->faceName.empty() &&
        QString::fromStdString(desc->faceName).compare(QString::fromStdString(f.name), Qt::CaseInsensitive) != 0) {
        f.name = desc->faceName;
        // The charset goes along with a new face only; it is not compared by itself.
        f.charset = desc->charset;
        changed = true;
    }
    // The exact size is compared: 10.5 reads as 10 in ReadTextSymbolFont, yet asking for 10 here
    // still changes it.
    if (size >= 1 && f.size != size) {
        f.size = size;
        changed = true;
    }
    bool isBold = f.weight >= kBold;
    if (setFlag(isBold, bold)) {
        // Reached only when boldness flips, so a weight of 900 stays 900 when bold is asked for.
        f.weight = isBold ? kBold : kNormal;
        changed = true;
    }
    changed |= setFlag(f.italic, italic);
    changed |= setFlag(f.underline, underline);
    changed |= setFlag(f.strikethrough, strikeout);
    if (changed) symbol->setFont(f);
    return changed;
}

bool ReadTextSymbolFont(ITextSymbol* symbol, std::string& name, int& size, bool& bold, bool& italic, bool& underline,
                        bool& strikeout)
{
    if (!symbol) return false;
    const TextFont f = symbol->font();
    name = f.name;
    size = static_cast<int>(std::trunc(f.size));
    bold = f.weight >= kBold;
    italic = f.italic;
    underline = f.underline;
    strikeout = f.strikethrough;
    return true;
}

bool ApplyFontToElement(IMapElement* element, const FontDescription* desc, int size, int bold, int italic, int underline,
                        int strikeout)
{
    if (!element) return false;
    auto own = element->symbol();
    auto text = ownCopy<ITextSymbol>(own.get());
    if (!text || !ApplyFontToTextSymbol(desc, text.get(), size, bold, italic, underline, strikeout)) return false;
    element->setSymbol(text.get());
    return true;
}

bool ApplyColorToElement(IMapElement* element, StyleColor which, uint32_t color)
{
    if (!element) return false;
    bool changed = false;
    if (auto own = element->symbol()) {
        // Cloned as a plain ISymbol, because colorSymbol finds out the kind by itself.
        auto copy = ownCopy<ISymbol>(own.get());
        if (copy && colorSymbol(copy.get(), which, color)) {
            element->setSymbol(copy.get());
            changed = true;
        }
    }
    // A text's background takes the fill and line colours.
    auto background = kv::com::query<ITextBackground>(element);
    // The background's symbol is a fill, which has no text colour to set. Its change is counted
    // apart from the element's own, and either one makes the result true.
    if (background && background->backgroundKind() != kTextPlain && which != StyleColor::Text)
        if (auto fill = background->backgroundSymbol()) {
            auto copy = ownCopy<IFillSymbol>(fill.get());
            if (copy && colorSymbol(copy.get(), which, color)) {
                background->setBackgroundSymbol(copy.get());
                changed = true;
            }
        }
    return changed;
}

void ReadElementStyle(IMapElement* element, ElementStyleValues& values)
{
    if (!element) return;
    // The background is read first, so where both symbols have a value the element's own, read
    // last, is the one that stays.
    if (auto background = kv::com::query<ITextBackground>(element); background && background->backgroundKind() != kTextPlain)
        readSymbol(background->backgroundSymbol().get(), values);
    readSymbol(element->symbol().get(), values);
}
