#include "document/tools/CGraphicTool.h"

#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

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
    auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    line->setColor(lineColor == kNoColor ? 0 : lineColor);
    line->setWidth(lineWidth);
    line->setStyle(lineColor == kNoColor ? kLineNone : kLineSolid);
    return line.query<ILineSymbol>();
}

ComPtr<IFillSymbol> CGraphicTool::makeFillSymbol() const
{
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setColor(fillColor == kNoColor ? 0xFFFFFF : fillColor);
    fill->setStyle(fillColor == kNoColor ? kFillHollow : kFillSolid);
    fill->setOutline(makeLineSymbol().get());
    return fill.query<IFillSymbol>();
}

ComPtr<IFillSymbol> CGraphicTool::makeCalloutFillSymbol() const
{
    auto fill = makeFillSymbol();
    fill->setColor(calloutFillColor == kNoColor ? 0xFFFFFF : calloutFillColor);
    fill.query<ISimpleFillSymbol>()->setStyle(calloutFillColor == kNoColor ? kFillHollow : kFillSolid);
    return fill;
}

ComPtr<IMarkerSymbol> CGraphicTool::makeMarkerSymbol() const
{
    auto marker = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    marker->setStyle(kMarkerCircle);
    marker->setColor(markerColor);
    marker->setSize(markerSize);
    if (lineColor != kNoColor) {
        marker->setOutlineColor(lineColor);
        marker->setOutlineWidth(0.5);
    }
    return marker.query<IMarkerSymbol>();
}

ComPtr<ITextSymbol> CGraphicTool::makeTextSymbol() const
{
    auto text = kv::com::createInstance<ITextSymbol>(kv::engine::CLSID_TextSymbol);
    text->setColor(textColor == kNoColor ? 0 : textColor);
    text->setFont(font());
    return text;
}
