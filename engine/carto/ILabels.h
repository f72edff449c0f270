#pragma once
// Labels of a feature layer.
#include <string>

#include "engine/carto/ISymbol.h"

// Fields of a layer's data that give each label its own style (names; ""
// leaves that part to the label symbol): the angle in degrees counter-
// clockwise (added to the symbol's), the font name, the size in points and
// the colour (COLORREF). A feature whose field is empty keeps the symbol's.
struct LabelStyleFields {
    std::string angle;
    std::string font;
    std::string size;
    std::string color;
    bool any() const { return !angle.empty() || !font.empty() || !size.empty() || !color.empty(); }
};

struct ILabelProperties : IUnknown {
    static constexpr IID iid = kv::com::guid("{C43E8053-12EE-487D-937A-F3DA0555E086}");
    using Base = IUnknown;

    virtual bool enabled() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual std::string fieldName() = 0;
    virtual void setFieldName(const std::string& name) = 0;
    virtual kv::com::ComPtr<ITextSymbol> textSymbol() = 0;
    virtual void setTextSymbol(ITextSymbol* symbol) = 0;
    // A placement object (point, line or polygon placement), none = by kind.
    virtual kv::com::ComPtr<IUnknown> placement() = 0;
    virtual void setPlacement(IUnknown* placement) = 0;
    // Scale range of the labels: with the layer's own (the default) they draw
    // wherever the layer draws; else only where the map's scale denominator
    // is within [minimumScale, maximumScale] (0 = no limit on that side), as
    // far as the layer draws at all.
    virtual bool usesLayerScaleRange() = 0;
    virtual void setUsesLayerScaleRange(bool on) = 0;
    virtual double minimumScale() = 0;
    virtual void setMinimumScale(double denominator) = 0;
    virtual double maximumScale() = 0;
    virtual void setMaximumScale(double denominator) = 0;
    // Each label's own style from fields (none by default).
    virtual LabelStyleFields styleFields() = 0;
    virtual void setStyleFields(const LabelStyleFields& fields) = 0;
    // Labels placed as stored (notes): each draws at the first spot its
    // placement gives, whatever it overlaps, and takes that space from the
    // labels placed after it. Off by default: a label that finds no free
    // spot is left out.
    virtual bool placeAsStored() = 0;
    virtual void setPlaceAsStored(bool on) = 0;
};

// Where a point feature's label goes: one of nine positions around the point
// (row by row from the top left; 4 is centred on the point), the given
// distance away from it in points.
enum PointLabelPosition : int32_t {
    kPointLabelTopLeft = 0,
    kPointLabelTop = 1,
    kPointLabelTopRight = 2,
    kPointLabelLeft = 3,
    kPointLabelCentre = 4,
    kPointLabelRight = 5,
    kPointLabelBottomLeft = 6,
    kPointLabelBottom = 7,
    kPointLabelBottomRight = 8,
};

struct IPointLabelPlacement : IUnknown {
    static constexpr IID iid = kv::com::guid("{0C7A6B2E-58D4-4F1B-9E0A-3D6C1B7F2A91}");
    using Base = IUnknown;

    virtual int32_t position() = 0;
    // Out of 0..8 raises E_INVALIDARG.
    virtual void setPosition(int32_t position) = 0;
    // Points; negative raises E_INVALIDARG.
    virtual double offset() = 0;
    virtual void setOffset(double points) = 0;
};

// A line feature's label: horizontal or along (parallel to) the line at the
// middle of its longest path, on, above or below it (the offset in points
// away from the line).
enum LineLabelPosition : int32_t {
    kLineLabelOn = 0,
    kLineLabelAbove = 1,
    kLineLabelBelow = 2,
};

struct ILineLabelPlacement : IUnknown {
    static constexpr IID iid = kv::com::guid("{6E2F9C41-7B3A-4D85-A1C2-94E0B7D35F68}");
    using Base = IUnknown;

    virtual bool alongLine() = 0;
    virtual void setAlongLine(bool on) = 0;
    virtual int32_t position() = 0;
    // Out of 0..2 raises E_INVALIDARG.
    virtual void setPosition(int32_t position) = 0;
    virtual double offset() = 0;
    virtual void setOffset(double points) = 0;
};

// An area's label is horizontal in its interior (the centroid of its largest
// part when that lies inside, else the middle of the widest stretch across it);
// with alwaysInside a label that does not fit wholly inside is left out.
struct IPolygonLabelPlacement : IUnknown {
    static constexpr IID iid = kv::com::guid("{B9D04E7A-2C6F-4A13-8E5B-71F3A0C9D264}");
    using Base = IUnknown;

    virtual bool alwaysInside() = 0;
    virtual void setAlwaysInside(bool on) = 0;
};

struct ILayerLabels : IUnknown {
    static constexpr IID iid = kv::com::guid("{AF94CAD9-4E73-4360-BAC9-BE77523D7643}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ILabelProperties> properties() = 0;
    virtual void setProperties(ILabelProperties* props) = 0;
};
