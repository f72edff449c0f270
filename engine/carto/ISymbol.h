#pragma once
// Symbols draw device coordinates on a display's painter. A drawing calls
// setupDraw once, then draw per shape, then resetDraw.
//
// Colours are COLORREF (0x00BBGGRR); kNoColor (-1) means none. Sizes and
// widths are in points.
#include <cstdint>
#include <string>

#include <QPointF>
#include <QRectF>

#include "engine/display/IDisplay.h"
#include "platform/com/ComPtr.h"

inline constexpr uint32_t kNoColor = 0xFFFFFFFFu;

struct ISymbol : IUnknown {
    static constexpr IID iid = kv::com::guid("{E88487BD-D9E6-4C81-A378-9E09704F9326}");
    using Base = IUnknown;

    virtual uint32_t color() = 0;
    virtual void setColor(uint32_t colorref) = 0;
    // Prepares pens and brushes for the display's painter.
    virtual void setupDraw(IDisplay* display) = 0;
    virtual void resetDraw() = 0;
    // A marker draws at every point; a line draws each part as a polyline; a
    // fill takes the parts as rings of one area (holes by even-odd).
    virtual void draw(const QPointF* points, const int32_t* counts, int32_t parts) = 0;
    // A small picture of the symbol inside rect (panes, buttons); stays inside.
    virtual void drawPreview(QPainter* painter, const QRectF& rect) = 0;
};

// A symbol that draws a shape of very many vertices a part at a time and asks
// the tracker between parts, so that a drawing stops inside one huge area.
struct ISymbolInParts : IUnknown {
    static constexpr IID iid = kv::com::guid("{209AA901-724D-4F5F-8739-DA96D698C373}");
    using Base = IUnknown;

    // Draws as ISymbol::draw does, the same pixels; false when the tracker
    // stopped it part way (what was drawn stays, the painter as it was).
    virtual bool drawInParts(const QPointF* points, const int32_t* counts, int32_t parts, ICancelTracker* tracker) = 0;
};

struct IMarkerSymbol : ISymbol {
    static constexpr IID iid = kv::com::guid("{2B0B4CFF-0D16-4F76-A0F2-BEDC2F5014FA}");
    using Base = ISymbol;

    virtual double size() = 0;
    virtual void setSize(double points) = 0;
    virtual double angle() = 0;
    virtual void setAngle(double degrees) = 0;
};
using IPointSymbol = IMarkerSymbol;

// Marker styles.
enum SimpleMarkerStyle : int32_t {
    kMarkerCircle = 0,
    kMarkerSquare = 1,
    kMarkerCross = 2,
    kMarkerX = 3,
    kMarkerDiamond = 4,
};

struct ISimpleMarkerSymbol : IMarkerSymbol {
    static constexpr IID iid = kv::com::guid("{62F94D87-10AE-4A1B-9880-6FA4D0A7DF5D}");
    using Base = IMarkerSymbol;

    virtual int32_t style() = 0;
    virtual void setStyle(int32_t style) = 0;
    virtual uint32_t outlineColor() = 0;
    virtual void setOutlineColor(uint32_t colorref) = 0;
    virtual double outlineWidth() = 0;
    virtual void setOutlineWidth(double points) = 0;
};

struct ICharacterMarkerSymbol : IMarkerSymbol {
    static constexpr IID iid = kv::com::guid("{84C2563C-0056-4BA6-821F-670D94F40021}");
    using Base = IMarkerSymbol;

    virtual std::string fontName() = 0;
    virtual void setFontName(const std::string& name) = 0;
    virtual int32_t characterIndex() = 0;
    virtual void setCharacterIndex(int32_t code) = 0;
};

// Line styles (pen styles): 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none.
enum SimpleLineStyle : int32_t { kLineSolid = 0,
                                 kLineDash = 1,
                                 kLineDot = 2,
                                 kLineDashDot = 3,
                                 kLineDashDotDot = 4,
                                 kLineNone = 5 };

struct ILineSymbol : ISymbol {
    static constexpr IID iid = kv::com::guid("{864C2552-BCDE-4843-BE5A-DBD5D3B6AC5F}");
    using Base = ISymbol;

    virtual double width() = 0;
    virtual void setWidth(double points) = 0;
};

struct ISimpleLineSymbol : ILineSymbol {
    static constexpr IID iid = kv::com::guid("{362D70AB-CE35-4275-818A-D997C5208D57}");
    using Base = ILineSymbol;

    virtual int32_t style() = 0;
    virtual void setStyle(int32_t style) = 0;
};

// Fill styles: 0 solid, 1 hollow.
enum SimpleFillStyle : int32_t { kFillSolid = 0,
                                 kFillHollow = 1 };

struct IFillSymbol : ISymbol {
    static constexpr IID iid = kv::com::guid("{86E24CA8-0098-4759-9B85-582DD2DDD1AE}");
    using Base = ISymbol;

    // None draws no outline.
    virtual kv::com::ComPtr<ILineSymbol> outline() = 0;
    virtual void setOutline(ILineSymbol* line) = 0;
};

struct ISimpleFillSymbol : IFillSymbol {
    static constexpr IID iid = kv::com::guid("{701036B6-3359-44AF-B9B0-6B8ADD623674}");
    using Base = IFillSymbol;

    virtual int32_t style() = 0;
    virtual void setStyle(int32_t style) = 0;
};

// Hatching: parallel lines drawn with a line symbol.
struct ILineFillSymbol : IFillSymbol {
    static constexpr IID iid = kv::com::guid("{79717BD0-8419-4F56-ABE6-1624DE1B3BEA}");
    using Base = IFillSymbol;

    virtual kv::com::ComPtr<ILineSymbol> lineSymbol() = 0;
    virtual void setLineSymbol(ILineSymbol* line) = 0;
    virtual double angle() = 0;
    virtual void setAngle(double degrees) = 0;
    // Distance between the lines in points.
    virtual double separation() = 0;
    virtual void setSeparation(double points) = 0;
};

// Font of a text symbol, as an OLE font describes it.
struct TextFont {
    std::string name = "Tahoma";
    double size = 8.25;  // points
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int32_t charset = 0;
};

struct ITextSymbol : ISymbol {
    static constexpr IID iid = kv::com::guid("{95142A47-EA17-4AB8-A01F-7C9ABA3D6FAD}");
    using Base = ISymbol;

    virtual TextFont font() = 0;
    virtual void setFont(const TextFont& font) = 0;
    virtual double angle() = 0;
    virtual void setAngle(double degrees) = 0;
    // Between setupDraw and resetDraw: the device size of a text and drawing it
    // centred on a device point.
    virtual QSizeF measureText(const std::string& text) = 0;
    virtual void drawText(const QPointF& centre, const std::string& text) = 0;
};
