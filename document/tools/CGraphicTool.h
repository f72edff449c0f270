#pragma once
// The default styles of new graphics: the font of new texts, the line, fill
// and text colours of the Draw toolbar, and the six default symbols chosen in
// the Default Graphic Styles dialog. The Draw toolbar changes them while no
// graphic is selected; every drawing tool takes a fresh symbol from them for
// each element it draws, so elements never share a symbol.
#include <cstdint>
#include <string>

#include "common/xml/XmlTypes.h"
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
    uint32_t fillColor = 0xBDFFD5;  // a pale green
    uint32_t textColor = 0x000000;
    uint32_t markerColor = 0x20C020;  // green
    uint32_t calloutFillColor = 0x80FFFF;  // a pale yellow
    // How new callouts look (kCalloutRectangle, kCalloutRounded or
    // kCalloutLeader) and the space between their text and their edge on
    // each side, in whole points (0 to 99).
    struct Margins {
        int32_t left = 5, top = 5, right = 5, bottom = 5;
        bool operator==(const Margins&) const = default;
    };
    int32_t CalloutType = 0;
    Margins CalloutMargin;
    double lineWidth = 1;             // points
    double markerSize = 15;           // points

    // The symbols chosen in the dialog (or read with a document). A symbol
    // that is none is built from the colours and sizes above.
    kv::com::ComPtr<IMarkerSymbol> markerSymbol;
    kv::com::ComPtr<ITextSymbol> textSymbol;
    kv::com::ComPtr<IFillSymbol> fillSymbol;
    kv::com::ComPtr<ILineSymbol> lineSymbol;
    kv::com::ComPtr<ITextSymbol> calloutTextSymbol;
    kv::com::ComPtr<IFillSymbol> calloutFillSymbol;

    // Back to the styles of a new document.
    void CreateDefaultSymbols();
    // Takes the symbols, font and callout settings of another set (not its
    // toolbar colours): with share the same symbol objects, else copies.
    // The colours and sizes then follow the symbols taken.
    void CopyFrom(const CGraphicTool& source, bool share);
    // The font and text colour become those of the text symbol.
    void FollowTextSymbol();
    // The Draw toolbar's colours: also recolour the chosen symbols (a fill's
    // outline takes the line colour; no colour hides the line or empties
    // the fill).
    void SetLineColor(uint32_t c);
    void SetFillColor(uint32_t c);
    void SetTextColor(uint32_t c);
    // The font that new texts get.
    TextFont font() const;

    // New symbols in the default styles. A fill without colour is hollow; a
    // line without colour is not drawn. Texts always take the toolbar's font
    // and text colour.
    kv::com::ComPtr<ILineSymbol> makeLineSymbol() const;
    kv::com::ComPtr<IFillSymbol> makeFillSymbol() const;
    kv::com::ComPtr<IMarkerSymbol> makeMarkerSymbol() const;
    kv::com::ComPtr<ITextSymbol> makeTextSymbol() const;
    // The box of a callout: its own fill, outlined in the line colour.
    kv::com::ComPtr<IFillSymbol> makeCalloutFillSymbol() const;
    kv::com::ComPtr<ITextSymbol> makeCalloutTextSymbol() const;

    // The styles in a document's or template's workspace state
    // ("GraphicToolSymbol": the six symbols, the callout type and margins).
    void Save(XmlNode state) const;
    // A state without the element leaves the styles as they are; a symbol
    // that cannot be read falls back to the colours, a callout type or
    // margin that cannot be read to the default.
    void Load(XmlNode state);

private:
    // A simple fill of the colour outlined in the line colour and width.
    kv::com::ComPtr<IFillSymbol> builtFill(uint32_t color) const;
    // The colours and sizes shown by the toolbar follow the symbols.
    void followSymbols();
};
