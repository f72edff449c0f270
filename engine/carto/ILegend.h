#pragma once
// The contents tree's view of a map: groups of legend items (the map and group
// layers) and the items themselves (every layer), with ordered insertion.
#include <cstdint>
#include <string>

#include <QPainter>
#include <QPoint>
#include <QRect>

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
