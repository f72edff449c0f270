#pragma once
// The contents tree's view of a map: groups of legend items (the map and group
// layers) and the items themselves (every layer), with ordered insertion.
#include <cstdint>
#include <string>

#include <QPainter>
#include <QPoint>
#include <QRect>

#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

// What a click on a legend row was.
enum LegendClickKind : int32_t {
    kLegendClickDown = 0,
    kLegendClickUp = 1,
};

// The width of the box at the left of a legend row whose click toggles the
// layer's visibility.
inline constexpr int kLegendToggleBox = 16;

struct ILegendItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{BE8AA06A-1E9E-401F-BD0C-7537CA771C82}");
    using Base = IUnknown;

    // The text shown for the item; may hold several lines.
    virtual std::string label() = 0;
    // Draws the item's swatch inside rect (nothing outside it); false when the
    // item has nothing to show.
    virtual bool drawSwatch(QPainter* painter, const QRect& rect) = 0;
    // A click at point on the item's row drawn in rect; true when handled. A
    // button-down in the toggle box at the row's left toggles visibility.
    virtual bool hitTest(int32_t kind, const QRect& rect, const QPoint& point, int32_t button) = 0;
    // True when the item handled a double click itself.
    virtual bool doubleClick() = 0;
    // Rows the item takes in the contents (1 for the title, more for classes).
    virtual int32_t rowCount() = 0;
};

struct ILegendGroup : IUnknown {
    static constexpr IID iid = kv::com::guid("{944F254F-AC0C-44D8-B0A9-5135181F0759}");
    using Base = IUnknown;

    virtual int32_t itemCount() = 0;
    // Out of range: E_INVALIDARG.
    virtual kv::com::ComPtr<ILegendItem> item(int32_t index) = 0;
    // Whether the object may be inserted after `after` (none = at the top).
    virtual bool accepts(IUnknown* object, ILegendItem* after) = 0;
    // Inserts one past `after` (position 0 when after is none or not held).
    virtual void insert(ILegendItem* item, ILegendItem* after) = 0;
    virtual bool mayLeave(ILegendItem* item) = 0;
    virtual void remove(ILegendItem* item) = 0;
};

// The rows under a layer in the contents are its legend: the layer answers
// ILegendGroup with one item per row (none may be inserted, moved or removed)
// and IRendererLegend with the renderer whose classes the rows show.
//
// Rows of the feature renderers, in order:
//   simple:        the symbol (label: the renderer's label)
//   unique values: with a default symbol in use, the default symbol
//                  ("<all other values>"), then a heading (the field name),
//                  then one row per value; without, the heading, then values
//   class breaks:  a heading (the field name), then one row per class
//   charts, dots:  one row per field (label: the field's name, fixed)
// Rows of the raster renderers (each a colour, IColorLegendItem):
//   RGB:           "Red: Band_n", "Green: Band_n", "Blue: Band_n"
//   stretched:     a heading ("Value"), then "High : max" and "Low : min"
//   unique values: one row per value, then "<all other values>" when a
//                  default colour is set
//   classified:    one row per class, "low - high"
// Headings answer ILegendItem only and draw no swatch. A symbol row answers
// ILegendSymbol and ILegendLabel: its label and symbol are read from and
// written into the renderer's class of that row, so renaming or restyling a
// row changes the one class it shows and no other.

// A row whose label the user may edit; the text goes where the label comes from.
struct ILegendLabel : IUnknown {
    static constexpr IID iid = kv::com::guid("{6E2D4A53-0C1F-4B7E-9A85-3D1F7C6B2E40}");
    using Base = IUnknown;
    virtual void setLabel(const std::string& label) = 0;
};

// A row that shows one colour (COLORREF) of a raster renderer.
struct IColorLegendItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{2C8E51F7-94A3-4D26-B0E8-5F7A19C3D604}");
    using Base = IUnknown;
    virtual uint32_t color() = 0;
};

// A row that shows a symbol of a feature renderer. setSymbol puts another
// symbol in the renderer for this row's class (none: E_POINTER).
struct ILegendSymbol : IUnknown {
    static constexpr IID iid = kv::com::guid("{9B4F03D8-6A2E-4C71-8E5B-0D7C3A1F9264}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<ISymbol> symbol() = 0;
    virtual void setSymbol(ISymbol* symbol) = 0;
};

// The legend of a layer: the renderer its rows show (an IFeatureRenderer or
// an IRasterRenderer; none when the layer has none).
struct IRendererLegend : IUnknown {
    static constexpr IID iid = kv::com::guid("{D61A9E35-27C4-4F08-B3D9-8E4F5A2C7B13}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IUnknown> legendRenderer() = 0;
};
