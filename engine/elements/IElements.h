#pragma once
// Graphic elements: text, rectangles and ellipses, markers, lines and polygons,
// groups. Element geometry is in map units (page millimetres on a page).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QRect>
#include <QSizeF>
#include <QTransform>

#include "engine/carto/ISymbol.h"
#include "engine/display/ICancelTracker.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

// Hit-test answers: a miss, the element's body, or one of its eight selection
// handles (kHitHandle + 0..7: corners and edge middles, clockwise from the
// top-left).
inline constexpr int32_t kHitMiss = -1;
inline constexpr int32_t kHitBody = 1;
inline constexpr int32_t kHitHandle = 2;

// Element flag: the element's coordinates are page millimetres (it was made
// on or copied from a page), not map units.
inline constexpr uint32_t kElementInPageUnits = 0x1;

struct IMapElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{EC0DC089-D46B-49B5-B19C-5FCA853F1D69}");
    using Base = IUnknown;

    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    // Program flags; only the low 16 bits are kept.
    virtual uint32_t flags() = 0;
    virtual void setFlags(uint32_t flags) = 0;
    // An envelope for area elements, a point for text and markers, the shape
    // for line and polygon elements. Putting one moves or refits the element;
    // a geometry of the wrong kind raises E_INVALIDARG.
    virtual kv::com::ComPtr<IGeometry> geometry() = 0;
    virtual void setGeometry(IGeometry* geometry) = 0;
    // May be none (the element's default look); a symbol of the wrong kind
    // raises E_INVALIDARG.
    virtual kv::com::ComPtr<ISymbol> symbol() = 0;
    virtual void setSymbol(ISymbol* symbol) = 0;
    // Map-unit bounds as last drawn (text and markers learn their size when drawn).
    virtual WKSEnvelope bounds() = 0;
    virtual void draw(IDisplay* display, ICancelTracker* tracker) = 0;
    // kHitMiss, kHitBody or a handle (handles only when selected). tolerance
    // is in map units.
    virtual int32_t hitTest(double x, double y, double tolerance, bool selected) = 0;
    // Moves, scales, rotates or mirrors the element in map units.
    virtual void applyTransform(const QTransform& t) = 0;
};
using IGraphicElement = IMapElement;

// Elements whose map size follows the display they are shown on (texts and
// markers keep their size in points): told the scale of that display, their
// bounds are right before they are drawn there. The map draws copies of its
// elements, so the elements themselves learn the scale only this way.
struct IElementDisplayScale : IUnknown {
    static constexpr IID iid = kv::com::guid("{5E0C7A3B-91D4-4F62-A8B7-2C6D0E4F1A93}");
    using Base = IUnknown;

    // Map units per device pixel and device pixels per typographic point.
    virtual void setDisplayScale(double mapUnitsPerPixel, double pointsToPixels) = 0;
};

struct IMapGroupElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{2C8E1A59-5E0B-4B0D-8F3C-6D0E4E7B21A4}");
    using Base = IUnknown;

    virtual int32_t memberCount() = 0;
    // Out of range: E_INVALIDARG.
    virtual kv::com::ComPtr<IMapElement> member(int32_t index) = 0;
    virtual void addMember(IMapElement* element) = 0;
    virtual void deleteMember(int32_t index) = 0;
};

struct ITextElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{7450FB9D-8CCE-4568-ACC9-B931037BEDEB}");
    using Base = IUnknown;

    virtual std::string text() = 0;
    virtual void setText(const std::string& text) = 0;
    // Where the text's centre stands.
    virtual WKSPoint anchor() = 0;
    virtual void setAnchor(double x, double y) = 0;
};

// The font of a text element as a whole.
struct IElementFont : IUnknown {
    static constexpr IID iid = kv::com::guid("{2D1BC391-62F0-46DA-AB16-BD8C212565EC}");
    using Base = IUnknown;

    virtual TextFont font() = 0;
    virtual void setFont(const TextFont& font) = 0;
};

enum RectangleShape : int32_t {
    kShapeRectangle = 0,
    kShapeEllipse = 1,
};

struct IRectangleElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{5B4E7E21-2F57-4C16-9C1B-2A8D3F1E6C77}");
    using Base = IUnknown;

    virtual int32_t shape() = 0;
    // Rebuilds the outline in the current bounds (a rotation is dropped).
    virtual void setShape(int32_t shape) = 0;
};

struct IMarkerElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{8E2B6D34-7A41-4F0B-B1E6-3C5A9D2F4B18}");
    using Base = IUnknown;

    virtual WKSPoint position() = 0;
    virtual void setPosition(double x, double y) = 0;
};

struct IGeometryElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{1D1BA993-1031-4151-A280-5FA56F2A500B}");
    using Base = IUnknown;

    // A line string, polygon or their multi forms.
    virtual kv::com::ComPtr<IGeometry> shape() = 0;
    virtual void setShape(IGeometry* geometry) = 0;
};

// Makes a new element of plain graphics from an element.
struct IConvertToGraphics : IUnknown {
    static constexpr IID iid = kv::com::guid("{38A00362-DECC-417D-9281-2595FBAF6137}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<IMapElement> convertToGraphics() = 0;
};

// An element that finds map frames through an object the document hands it.
struct IMapFrameLink : IUnknown {
    static constexpr IID iid = kv::com::guid("{9CDBF4F8-C16E-4AA4-A6D8-9A9FF1F22022}");
    using Base = IUnknown;

    virtual void setFrameFinder(IUnknown* finder) = 0;
};

// Element kinds of the page layout; declared here so callers can recognise them.
struct IMapFrameElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{3F6F2B7C-1E4D-4E3A-9B52-7C0D8A1E5F93}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<IUnknown> map() = 0;
    virtual void setMap(IUnknown* map) = 0;
    // The part of the map the frame shows, in the map's units (fitted to the
    // frame's shape, keeping its centre); empty: the map's full extent.
    virtual WKSEnvelope mapExtent() = 0;
    virtual void setMapExtent(const WKSEnvelope& extent) = 0;
    // The extent shown before fitting to the frame: the map extent, else the
    // map's full extent.
    virtual WKSEnvelope shownExtent() = 0;
    // The transformation that shows the frame's map (its extent fitted to the
    // rectangle) in a device rectangle drawn at dpi: the frame on the screen,
    // or at the paper's own size when dpi is the page's resolution.
    virtual kv::com::ComPtr<IDisplayTransformation> mapTransformation(const QRect& device, double dpi) = 0;
    // A frame in draft mode shows its outline and the map's name, not the map.
    virtual bool draftMode() = 0;
    virtual void setDraftMode(bool draft) = 0;
};

// The map a frame element or a map surround belongs to, by the map
// identifier that the document gives its map frames when it saves.
struct IMapFrameBinding : IUnknown {
    static constexpr IID iid = kv::com::guid("{873BADD4-A3B7-49AD-82E5-A6B9C6AB8DFD}");
    using Base = IUnknown;

    virtual int32_t mapId() = 0;
    virtual void setMapId(int32_t id) = 0;
};

// A frame whose extent the map's zoom and pan do not change while either
// value is set.
struct IMapFrameLock : IUnknown {
    static constexpr IID iid = kv::com::guid("{834B3F72-0F40-4349-8F01-74805965A98C}");
    using Base = IUnknown;

    virtual int32_t lockLevel() = 0;
    virtual void setLockLevel(int32_t level) = 0;
    virtual bool locked() = 0;
    virtual void setLocked(bool locked) = 0;
};

// Screen pictures of a map frame: with a handler set, the frame's map is
// drawn in the background into a picture kept for the frame's size and
// extent, and the handler is called on the interface thread when a new one
// is ready; without one the map is drawn at once on the drawing's painter
// (printing, export).
struct IMapFramePicture : IUnknown {
    static constexpr IID iid = kv::com::guid("{1DF7CF48-4EF2-41F3-A39A-48B48C9FCB79}");
    using Base = IUnknown;

    virtual void setPictureReady(std::function<void()> handler) = 0;
    // The next screen drawing draws the map afresh (its layers changed).
    virtual void invalidatePicture() = 0;
    // True while a background drawing of the frame runs.
    virtual bool drawingPicture() = 0;
    // Blocks until the running background drawing returned.
    virtual void waitForPicture() = 0;
};

// An element that shows something of a map frame's map: a legend, north
// arrow, scale bar or scale text. It follows the frame element it is given
// (its map, extent and scale) and keeps the frame's map id (IMapFrameBinding)
// so that a loaded page can bind it to its frame again.
struct IMapSurround : IUnknown {
    static constexpr IID iid = kv::com::guid("{5A0C7E3B-9D14-4C62-B8F1-2E6D4A9C3B57}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<IMapElement> mapFrame() = 0;
    // Takes the frame's map id too; none unbinds (the element draws empty).
    virtual void setMapFrame(IMapElement* frame) = 0;
    // Type sizes and line widths against an A4 sheet (1 on A4).
    virtual double sizeFactor() = 0;
    virtual void setSizeFactor(double factor) = 0;
};

// A legend: a title, then for every visible layer of the frame's map, top
// to bottom, a row with the layer's name and one row per legend class of the
// layer. The rows are read from the layers at each drawing, so the legend
// follows the map. When the rows do not fit the box they are drawn smaller.
struct ILegendElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{A6C41E0B-93D2-4F8E-8B7A-1D5E2C3F4A60}");
    using Base = IUnknown;

    virtual std::string title() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The rows the legend shows now, the title not counted.
    virtual int32_t rowCount() = 0;
    // Rows flow top to bottom into this many columns of equal width (1..10);
    // a layer's name stays in the column of its first class.
    virtual int32_t columns() = 0;
    // False (and nothing changed) for a count outside 1..10.
    virtual bool setColumns(int32_t columns) = 0;
    // Names of the map's layers the legend leaves out; empty shows every
    // visible layer. A left-out group layer takes its members with it.
    virtual std::vector<std::string> excludedLayers() = 0;
    virtual void setExcludedLayers(const std::vector<std::string>& names) = 0;
};

// How a legend sets out its rows. Sizes in points.
struct LegendFormat {
    bool titleShown = true;
    int32_t titleAlign = 0;  // 0 left, 1 centred, 2 right
    bool layerNamesShown = true;
    double patchWidth = 20;   // a class's swatch
    double patchHeight = 8.8;
    double rowGap = 0;        // added under every row
    bool operator==(const LegendFormat&) const = default;
};
// The ranges a legend format takes: swatches of 1 to 200 points, gaps of
// up to 100 points.
inline constexpr double kLegendMaxPatch = 200;
inline constexpr double kLegendMaxGap = 100;
// A legend's format, and the text symbols of its title and of its rows
// (none: the legend's own type).
struct ILegendFormat : IUnknown {
    static constexpr IID iid = kv::com::guid("{8C98648C-8721-419B-804D-A404331264DB}");
    using Base = IUnknown;
    virtual LegendFormat format() = 0;
    // A value out of range raises E_INVALIDARG and changes nothing.
    virtual void setFormat(const LegendFormat& format) = 0;
    virtual kv::com::ComPtr<ITextSymbol> titleSymbol() = 0;
    virtual void setTitleSymbol(ITextSymbol* symbol) = 0;
    virtual kv::com::ComPtr<ITextSymbol> itemSymbol() = 0;
    virtual void setItemSymbol(ITextSymbol* symbol) = 0;
};
// The column counts a legend takes.
inline constexpr int32_t kLegendMinColumns = 1;
inline constexpr int32_t kLegendMaxColumns = 10;

// Scale-bar styles.
enum ScaleBarStyle : int32_t {
    kScaleBarAlternating = 0,  // divisions filled black and white in turn
    kScaleBarSingle = 1,       // one filled bar with division ticks
    kScaleBarLine = 2,         // a line with division ticks
    kScaleBarDoubleAlternating = 3,  // two rows of divisions, black and white in turn, offset
    kScaleBarHollow = 4,       // divisions outlined, none filled
    kScaleBarCrossedLine = 5,  // a line with division ticks across it
};

// Scale-bar units; automatic shows kilometres from one kilometre up, else metres.
enum ScaleBarUnits : int32_t {
    kScaleBarUnitsAutomatic = 0,
    kScaleBarUnitsMetres = 1,
    kScaleBarUnitsKilometres = 2,
    kScaleBarUnitsFeet = 3,
    kScaleBarUnitsMiles = 4,
    kScaleBarUnitsNauticalMiles = 5,
};
// Where a scale bar writes its unit's name.
enum ScaleBarUnitPlace : int32_t {
    kScaleBarUnitAfterBar = 0,  // after the last distance
    kScaleBarUnitBelowBar = 2,  // centred under the bar
};

// A scale bar: divisions of a round ground distance at the frame's scale
// (on a geographic map, east-west at the frame's centre latitude).
struct IScaleBarElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{D2E8B5C1-4A7F-4B39-A06E-8F1C2B3D4E75}");
    using Base = IUnknown;

    virtual int32_t style() = 0;
    virtual void setStyle(int32_t style) = 0;
    virtual int32_t units() = 0;
    virtual void setUnits(int32_t units) = 0;
    // 1..20.
    virtual int32_t divisions() = 0;
    virtual void setDivisions(int32_t count) = 0;
    // The distance the whole bar stands for, in the units shown (0 without a
    // frame or a scale), the units shown, and the bar's length in page units.
    virtual double barDistance() = 0;
    virtual int32_t shownUnits() = 0;
    virtual double barLength() = 0;
    // The first division split again into this many parts (0 or 1: not
    // split; at most 20).
    virtual int32_t subdivisions() = 0;
    virtual void setSubdivisions(int32_t count) = 0;
    // Every how many divisions a distance is written (1..20); 0 writes as
    // many as stand clear of each other, evenly spaced. The ends are always
    // written.
    virtual int32_t labelEvery() = 0;
    virtual void setLabelEvery(int32_t every) = 0;
    // kScaleBarUnitAfterBar or kScaleBarUnitBelowBar.
    virtual int32_t unitPlace() = 0;
    virtual void setUnitPlace(int32_t place) = 0;
    // The colour (COLORREF) of the bar's lines, dark fills and writing.
    virtual uint32_t color() = 0;
    virtual void setColor(uint32_t colorref) = 0;
};

// The frame's scale as text, "1:25,000".
struct IScaleTextElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{0E7B4D29-6C35-4A18-9F2E-B5C8D1A37F64}");
    using Base = IUnknown;

    // 0 without a frame or a scale.
    virtual double scaleDenominator() = 0;
    virtual std::string text() = 0;
};

struct INorthArrowElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{6E1D3A92-5B8C-4F07-9E24-B3A1C5D7F806}");
    using Base = IUnknown;
    // A marker drawn in place of the arrow, on the box's centre at its own
    // size, colour and angle (a font's arrow character, say); none draws the
    // arrow. The element's size (IMarkerSize) is then the marker's.
    virtual kv::com::ComPtr<IMarkerSymbol> marker() = 0;
    virtual void setMarker(IMarkerSymbol* marker) = 0;
};

// The size of an element's marker, in points.
struct IMarkerSize : IUnknown {
    static constexpr IID iid = kv::com::guid("{C4F18A6D-2B97-4E35-8D0A-7E3B6C1F2958}");
    using Base = IUnknown;

    virtual double size() = 0;
    virtual void setSize(double points) = 0;
};

// A picture (PNG, JPEG or SVG) stretched over the element's box. The file's
// bytes are kept in the element, so a document shows it without the file.
struct IPictureElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{8B2F6E14-3D7A-4C59-A1E8-9F0C4B2D6E37}");
    using Base = IUnknown;

    // Reads the picture from the file's bytes; ComError(E_INVALIDARG) when
    // they are no PNG, JPEG or SVG picture (the element keeps its picture).
    virtual void setPicture(const std::string& bytes) = 0;
    // "png", "jpeg", "svg" or "" without a picture.
    virtual std::string pictureFormat() = 0;
    // The picture's own size in pixels (points for SVG).
    virtual QSizeF naturalSize() = 0;
};

// A table of records placed on a page: column titles over rows of cell
// texts, taken when it was placed (the page does not follow later edits).
// Column widths count only in proportion to each other.
struct ITableElement : IUnknown {
    static constexpr IID iid = kv::com::guid("{B17C9E4D-2A36-4E58-8D1F-6C0E3A5B7D29}");
    using Base = IUnknown;

    // ComError(E_INVALIDARG) when a row's length differs from the titles'
    // or a width is not positive; the element keeps its table.
    virtual void setTable(const std::vector<std::string>& titles, const std::vector<double>& widths,
                          const std::vector<std::vector<std::string>>& rows) = 0;
    virtual int32_t columnCount() = 0;
    virtual int32_t rowCount() = 0;
    // Row -1: the column's title.
    virtual std::string cell(int32_t row, int32_t column) = 0;
    virtual double columnWidth(int32_t column) = 0;
};
