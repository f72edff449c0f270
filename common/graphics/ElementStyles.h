#pragma once
// The font and colours of graphic elements as the Draw toolbar shows and
// changes them: the text symbol's font, and the line, fill and text colours
// of an element's symbols (a text's background included).
#include <cstdint>
#include <string>

#include "engine/carto/ISymbol.h"
#include "engine/elements/IElements.h"
#include "engine/elements/ITextBackground.h"

// A font face as the toolbar's font box gives it.
struct FontDescription {
    std::string faceName;
    int32_t charset = 0;
};

// Writes the font into the text symbol: the face when desc is given and its
// name differs (without case), the size when at least 1 and different, and
// each of the four flags that is not 0 (positive on, negative off) when it
// differs. True when anything changed.
bool ApplyFontToTextSymbol(const FontDescription* desc, ITextSymbol* symbol, int size, int bold, int italic, int underline,
                           int strikeout);

// The font of a text symbol: its name, whole points (fraction dropped) and
// the four flags. False without a symbol.
bool ReadTextSymbolFont(ITextSymbol* symbol, std::string& name, int& size, bool& bold, bool& italic, bool& underline,
                        bool& strikeout);

// The colours the toolbar sets.
enum class StyleColor { Line,
                        Fill,
                        Text };

// The font written into the element's text symbol (its own symbol when that
// is a text symbol); true when anything changed.
bool ApplyFontToElement(IMapElement* element, const FontDescription* desc, int size, int bold, int italic, int underline,
                        int strikeout);
// Line: line symbols and the outlines of fills and markers; Fill: fill
// symbols, a text's background included; Text: text symbols. kNoColor makes
// the part invisible. True when a colour actually changed.
bool ApplyColorToElement(IMapElement* element, StyleColor which, uint32_t color);

// The style the toolbar shows for an element: each value the element has
// replaces the one given (a colour it has none of is left as it was).
struct ElementStyleValues {
    std::string faceName;
    int size = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
    uint32_t lineColor = kNoColor, fillColor = kNoColor, textColor = kNoColor;
};
void ReadElementStyle(IMapElement* element, ElementStyleValues& values);
