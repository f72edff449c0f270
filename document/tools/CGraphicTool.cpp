/*
 * Keeps the styles that new graphics start with, in two layers: plain colours, sizes and font
 * settings, and up to six chosen symbols that take precedence when present. The colour setters
 * write both layers, while followSymbols and FollowTextSymbol carry values the other way, from the
 * symbols back to the plain settings, after a copy or a load. The make methods return a separate
 * object on each call, cloned from the chosen symbol or built from the plain settings. Save stores
 * what the make methods return, so Load brings plain settings back as chosen symbols.
 */
#include "document/tools/CGraphicTool.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlNodes.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/elements/ITextBackground.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

namespace {

// The children of "GraphicToolSymbol", in the order they are written.
constexpr const char* kStateElement = "GraphicToolSymbol";
constexpr const char* kMarkerChild = "DrawMarkSym";
constexpr const char* kTextChild = "DrawTextSym";
constexpr const char* kFillChild = "DrawFillSym";
constexpr const char* kLineChild = "DrawLineSym";
constexpr const char* kCalloutTextChild = "CalloutTextSym";
constexpr const char* kCalloutFillChild = "CalloutFillSym";

// The largest callout margin the dialog offers, in points.
constexpr int32_t kMaxCalloutMargin = 99;

// Whole numbers in the state are written and read the same in every locale.
void writeInt(XmlNode e, const char* name, int32_t v)
{
    // Sixteen characters hold any int32_t, since the longest, -2147483648, takes 11, so the result
    // needs no error check.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    SetXmlAttribute(e, name, std::string_view(buf, r.ptr - buf));
}

// The attribute as a whole number lo..hi; otherwise (absent or not such a
// number) the fallback.
int32_t readInt(XmlNode e, const char* name, int32_t lo, int32_t hi, int32_t fallback)
{
    const auto text = GetXmlAttribute(e, name);
    if (!text) return fallback;
    int32_t v = 0;
    const char* end = text->data() + text->size();
    const auto r = std::from_chars(text->data(), end, v);
    // The whole text must be the number: "12" gives 12, while "12px" stops early and gives the
    // fallback. A number out of range is not clamped: 120 for a margin of 0 to 99 gives the
    // fallback, not 99.
    return r.ec == std::errc() && r.ptr == end && v >= lo && v <= hi ? v : fallback;
}

// A symbol that is none stays none, so a setting that was never chosen is still built from the
// plain settings in the copy.
template <class T>
ComPtr<T> copyOf(const ComPtr<T>& symbol)
{
    return symbol ? CloneObject(symbol).template query<T>() : ComPtr<T>();
}

// A fill's colour, or none when it is a hollow simple fill.
uint32_t fillColorOf(IFillSymbol* fill)
{
    // A simple fill shows "no colour" by its style, not by its colour value, so the style is asked
    // first.
    auto simple = kv::com::query<ISimpleFillSymbol>(fill);
    return simple && simple->style() == kFillHollow ? kNoColor : fill->color();
}

// The outline of a fill takes the line colour; no colour hides it.
void outlineInColor(IFillSymbol* fill, uint32_t c)
{
    if (!fill) return;
    auto outline = fill->outline();
    if (!outline) return;
    outline->setColor(c == kNoColor ? 0 : c);
    if (auto simple = outline.query<ISimpleLineSymbol>()) {
        // A hidden line becomes solid when it gets a colour again; any other style, such as a
        // dashed one, is left as it is.
        if (c == kNoColor) simple->setStyle(kLineNone);
        else if (simple->style() == kLineNone) simple->setStyle(kLineSolid);
    }
    // The changed outline is handed back, so the fill takes the change whether outline() gave its
    // own object or a copy.
    fill->setOutline(outline.get());
}

// No colour makes a simple fill hollow, and a later colour turns only a hollow one solid, so other
// styles survive. fillColorOf reads the same mark back as kNoColor.
void fillInColor(IFillSymbol* fill, uint32_t c)
{
    if (!fill) return;
    fill->setColor(c == kNoColor ? 0 : c);
    if (auto simple = kv::com::query<ISimpleFillSymbol>(fill)) {
        if (c == kNoColor) simple->setStyle(kFillHollow);
        else if (simple->style() == kFillHollow) simple->setStyle(kFillSolid);
    }
}

template <class T>
void saveSymbol(const ComPtr<T>& symbol, XmlNode state, const char* name)
{
    SaveObjectToXml(symbol, AppendChildElement(state, name));
}

// Gives none when the child is absent, cannot be read or holds an object without the wanted
// interface.
template <class T>
ComPtr<T> loadSymbol(XmlNode state, const char* name)
{
    XmlNode child = state.child(name);
    if (!child) return {};
    auto object = LoadObjectFromXml(child);
    return object ? object.query<T>() : ComPtr<T>();
}

}  // namespace

// Assigning a fresh object restores the initial values given in the class and releases the six
// chosen symbols, so the make methods build from the default settings again.
void CGraphicTool::CreateDefaultSymbols()
{
    *this = CGraphicTool();
}

void CGraphicTool::CopyFrom(const CGraphicTool& source, bool share)
{
    // Copying a set onto itself without share would swap its symbols for clones and so part them
    // from a set that shares them.
    if (&source == this) return;
    bold = source.bold;
    italic = source.italic;
    underline = source.underline;
    strikeout = source.strikeout;
    fontName = source.fontName;
    charset = source.charset;
    fontSize = source.fontSize;
    CalloutType = source.CalloutType;
    CalloutMargin = source.CalloutMargin;
    // The colours and sizes that stand for a symbol travel with it.
    lineWidth = source.lineWidth;
    markerSize = source.markerSize;
    markerColor = source.markerColor;
    calloutFillColor = source.calloutFillColor;
    // Shared symbols are the same objects in both sets: a later SetFillColor on one also recolours
    // the fills of the other, though not the other's plain colours.
    if (share) {
        markerSymbol = source.markerSymbol;
        textSymbol = source.textSymbol;
        fillSymbol = source.fillSymbol;
        lineSymbol = source.lineSymbol;
        calloutTextSymbol = source.calloutTextSymbol;
        calloutFillSymbol = source.calloutFillSymbol;
    } else {
        markerSymbol = copyOf(source.markerSymbol);
        textSymbol = copyOf(source.textSymbol);
        fillSymbol = copyOf(source.fillSymbol);
        lineSymbol = copyOf(source.lineSymbol);
        calloutTextSymbol = copyOf(source.calloutTextSymbol);
        calloutFillSymbol = copyOf(source.calloutFillSymbol);
    }
    // Runs last, since the values held by the symbols must win over the plain ones copied above.
    followSymbols();
}

// A symbol that is none leaves its settings alone. A hidden simple line or a hollow simple fill
// reads as kNoColor whatever colour value it holds.
void CGraphicTool::followSymbols()
{
    if (lineSymbol) {
        auto simple = lineSymbol.query<ISimpleLineSymbol>();
        lineColor = simple && simple->style() == kLineNone ? kNoColor : lineSymbol->color();
        lineWidth = lineSymbol->width();
    }
    if (fillSymbol) fillColor = fillColorOf(fillSymbol.get());
    if (calloutFillSymbol) calloutFillColor = fillColorOf(calloutFillSymbol.get());
    if (markerSymbol) {
        markerColor = markerSymbol->color();
        markerSize = markerSymbol->size();
    }
    if (textSymbol) textColor = textSymbol->color();
}

void CGraphicTool::FollowTextSymbol()
{
    if (textSymbol) {
        // The font box and the Text Color button show the chosen text.
        const TextFont f = textSymbol->font();
        // An empty face name or a size below one point keeps the present setting. Sizes are
        // rounded to whole points, so 10.5 becomes 11.
        if (!f.name.empty()) fontName = f.name;
        charset = f.charset;
        if (f.size >= 1) fontSize = static_cast<int>(std::lround(f.size));
        // Weights are reduced to bold or not: 500 counts as regular and 600 as bold, and font()
        // gives them back as 400 and 700.
        bold = f.weight >= 600;
        italic = f.italic;
        underline = f.underline;
        strikeout = f.strikethrough;
        textColor = textSymbol->color();
    }
}

void CGraphicTool::SetLineColor(uint32_t c)
{
    lineColor = c;
    if (lineSymbol) lineSymbol->setColor(c == kNoColor ? 0 : c);
    outlineInColor(fillSymbol.get(), c);
    outlineInColor(calloutFillSymbol.get(), c);
}

void CGraphicTool::SetFillColor(uint32_t c)
{
    // Callout boxes are fills too.
    fillColor = c;
    calloutFillColor = c;
    fillInColor(fillSymbol.get(), c);
    fillInColor(calloutFillSymbol.get(), c);
}

void CGraphicTool::SetTextColor(uint32_t c)
{
    textColor = c;
    // No hidden style is set for texts, so no colour becomes 0, which is black.
    for (ITextSymbol* t : {textSymbol.get(), calloutTextSymbol.get()})
        if (t) t->setColor(c == kNoColor ? 0 : c);
}

TextFont CGraphicTool::font() const
{
    TextFont f;
    f.name = fontName;
    f.charset = charset;
    f.size = fontSize;
    f.weight = bold ? 700 : 400;
    f.italic = italic;
    f.underline = underline;
    f.strikethrough = strikeout;
    return f;
}

ComPtr<ILineSymbol> CGraphicTool::makeLineSymbol() const
{
    if (lineSymbol) return copyOf(lineSymbol);
    auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    line->setColor(lineColor == kNoColor ? 0 : lineColor);
    line->setWidth(lineWidth);
    line->setStyle(lineColor == kNoColor ? kLineNone : kLineSolid);
    return line.query<ILineSymbol>();
}

ComPtr<IFillSymbol> CGraphicTool::builtFill(uint32_t color) const
{
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    // Without a colour the fill is white but hollow, so the white is not painted and fillColorOf
    // still reports no colour.
    fill->setColor(color == kNoColor ? 0xFFFFFF : color);
    fill->setStyle(color == kNoColor ? kFillHollow : kFillSolid);
    auto outline = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    outline->setColor(lineColor == kNoColor ? 0 : lineColor);
    outline->setWidth(lineWidth);
    outline->setStyle(lineColor == kNoColor ? kLineNone : kLineSolid);
    fill->setOutline(outline.query<ILineSymbol>().get());
    return fill.query<IFillSymbol>();
}

ComPtr<IFillSymbol> CGraphicTool::makeFillSymbol() const
{
    return fillSymbol ? copyOf(fillSymbol) : builtFill(fillColor);
}

ComPtr<IFillSymbol> CGraphicTool::makeCalloutFillSymbol() const
{
    return calloutFillSymbol ? copyOf(calloutFillSymbol) : builtFill(calloutFillColor);
}

ComPtr<IMarkerSymbol> CGraphicTool::makeMarkerSymbol() const
{
    if (markerSymbol) return copyOf(markerSymbol);
    auto marker = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    marker->setStyle(kMarkerCircle);
    marker->setColor(markerColor);
    marker->setSize(markerSize);
    // The marker's outline takes the line colour but not the line width; without a line colour its
    // outline settings stay untouched.
    if (lineColor != kNoColor) {
        marker->setOutlineColor(lineColor);
        marker->setOutlineWidth(0.5);
    }
    return marker.query<IMarkerSymbol>();
}

ComPtr<ITextSymbol> CGraphicTool::makeTextSymbol() const
{
    auto text = textSymbol ? copyOf(textSymbol) : kv::com::createInstance<ITextSymbol>(kv::engine::CLSID_TextSymbol);
    // The toolbar's font and colour overwrite those of the clone, so a chosen text symbol
    // contributes only its other properties.
    text->setColor(textColor == kNoColor ? 0 : textColor);
    text->setFont(font());
    return text;
}

ComPtr<ITextSymbol> CGraphicTool::makeCalloutTextSymbol() const
{
    // A chosen callout text keeps its own font and colour; only the fallback takes the toolbar's.
    if (calloutTextSymbol) return copyOf(calloutTextSymbol);
    return makeTextSymbol();
}

void CGraphicTool::Save(XmlNode state) const
{
    if (!state) return;
    XmlNode e = AppendChildElement(state, kStateElement);
    // The make methods supply symbols that were never chosen, so all six are written, and the
    // font, colours and sizes are stored inside them rather than as attributes.
    saveSymbol(makeMarkerSymbol(), e, kMarkerChild);
    saveSymbol(makeTextSymbol(), e, kTextChild);
    saveSymbol(makeFillSymbol(), e, kFillChild);
    saveSymbol(makeLineSymbol(), e, kLineChild);
    saveSymbol(makeCalloutTextSymbol(), e, kCalloutTextChild);
    saveSymbol(makeCalloutFillSymbol(), e, kCalloutFillChild);
    writeInt(e, "calloutMode", CalloutType);
    writeInt(e, "calloutMarginLeft", CalloutMargin.left);
    writeInt(e, "calloutMarginTop", CalloutMargin.top);
    writeInt(e, "calloutMarginRight", CalloutMargin.right);
    writeInt(e, "calloutMarginBottom", CalloutMargin.bottom);
}

void CGraphicTool::Load(XmlNode state)
{
    XmlNode e = state ? state.child(kStateElement) : XmlNode();
    if (!e) return;
    // A symbol that cannot be read replaces an earlier choice with none, while its plain settings
    // keep the values they had.
    markerSymbol = loadSymbol<IMarkerSymbol>(e, kMarkerChild);
    textSymbol = loadSymbol<ITextSymbol>(e, kTextChild);
    fillSymbol = loadSymbol<IFillSymbol>(e, kFillChild);
    lineSymbol = loadSymbol<ILineSymbol>(e, kLineChild);
    calloutTextSymbol = loadSymbol<ITextSymbol>(e, kCalloutTextChild);
    calloutFillSymbol = loadSymbol<IFillSymbol>(e, kCalloutFillChild);
    const Margins defaults;
    // The two constants serve as the ends of a range, so kCalloutRectangle must stay the lowest
    // callout type and kCalloutLeader the highest.
    CalloutType = readInt(e, "calloutMode", kCalloutRectangle, kCalloutLeader, kCalloutRectangle);
    CalloutMargin = {readInt(e, "calloutMarginLeft", 0, kMaxCalloutMargin, defaults.left),
                     readInt(e, "calloutMarginTop", 0, kMaxCalloutMargin, defaults.top),
                     readInt(e, "calloutMarginRight", 0, kMaxCalloutMargin, defaults.right),
                     readInt(e, "calloutMarginBottom", 0, kMaxCalloutMargin, defaults.bottom)};
    // Both calls need the symbols loaded above; the first takes colours and sizes, and only the
    // second reads the font.
    followSymbols();
    FollowTextSymbol();
}
