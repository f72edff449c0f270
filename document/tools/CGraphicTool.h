#pragma once
// The default styles of new graphics: the font of new texts and the line,
// fill and text colours. The Draw toolbar changes them while no graphic is
// selected; every drawing tool takes a fresh symbol from them for each
// element it draws, so elements never share a symbol.
#include <cstdint>
#include <string>

#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

class CGraphicTool {
public:
    // Font description: face name and character set.
    std::string fontName = "Tahoma";
    int32_t charset = 0;
    // Whole points.
    int fontSize = 10;
    bool bold = false, italic = false, underline = false, strikeout = false;
    // COLORREF (0x00BBGGRR); kNoColor for none.
    uint32_t lineColor = 0x000000;
    uint32_t fillColor = 0xF0E6D2;  // a light blue-grey
    uint32_t textColor = 0x000000;
    uint32_t markerColor = 0x0000E0;  // red
    uint32_t calloutFillColor = 0xE1FFFF;  // a pale yellow
    // Space between a text and its background's edge (points).
    double calloutMargin = 4;
    double lineWidth = 1;             // points
    double markerSize = 10;           // points

    void SetLineColor(uint32_t c) { lineColor = c; }
    void SetFillColor(uint32_t c) { fillColor = c; }
    void SetTextColor(uint32_t c) { textColor = c; }
    // The font that new texts get.
    TextFont font() const;

    // New symbols in the default styles. A fill without colour is hollow; a
    // line without colour is not drawn.
    kv::com::ComPtr<ILineSymbol> makeLineSymbol() const;
    kv::com::ComPtr<IFillSymbol> makeFillSymbol() const;
    kv::com::ComPtr<IMarkerSymbol> makeMarkerSymbol() const;
    kv::com::ComPtr<ITextSymbol> makeTextSymbol() const;
    // The box of a callout: its own fill, outlined in the line colour.
    kv::com::ComPtr<IFillSymbol> makeCalloutFillSymbol() const;
};
