#pragma once
// Layers of a map and groups of layers.
#include <cstdint>
#include <string>

#include "engine/display/IDisplay.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

struct IMapAppearance : IUnknown {
    static constexpr IID iid = kv::com::guid("{411C735B-C427-49D1-A80C-F166FC962C0D}");
    using Base = IUnknown;
};

struct IMapLayer : IMapAppearance {
    static constexpr IID iid = kv::com::guid("{560D5998-9182-402D-82D3-CB4E16D832DC}");
    using Base = IMapAppearance;

    // Draws the layer's part of the phase (DrawPhase bits); checks visibility
    // and the scale range itself.
    virtual void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) = 0;
    // The identifying text.
    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual bool changed() = 0;
    virtual void setChanged(bool changed) = 0;
    // The text shown in lists; putting it marks the layer changed.
    virtual std::string title() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual bool visible() = 0;
    virtual void setVisible(bool visible) = 0;
    // Scale denominators, 0 = no limit. The layer draws while
    // minimum <= denominator <= maximum.
    virtual double maximumScale() = 0;
    virtual void setMaximumScale(double denominator) = 0;
    virtual double minimumScale() = 0;
    virtual void setMinimumScale(double denominator) = 0;
    virtual kv::com::ComPtr<IUnknown> displayFilter() = 0;
    virtual void setDisplayFilter(IUnknown* filter) = 0;
};

// Whether a layer's data could be reached; a broken layer draws nothing.
struct ILayerStatus : IUnknown {
    static constexpr IID iid = kv::com::guid("{389C22EA-DBA6-4BFF-BB5E-1429F4464237}");
    using Base = IUnknown;

    virtual bool valid() = 0;
    // Why the layer is not valid or why its last drawing failed, in words
    // naming the file ("" = fine).
    virtual std::string errorText() = 0;
    // The result code and interface of that failure ("" = none).
    virtual std::string errorDetails() = 0;
    // The data the layer reads (a full path for files), kept while the layer
    // is broken so that it can be repaired; "" for layers without data.
    virtual std::string dataSource() = 0;
};

struct ILayerGroup : IUnknown {
    static constexpr IID iid = kv::com::guid("{0D79CC90-1AF3-42D2-B79E-416A29C16DCB}");
    using Base = IUnknown;

    // 0 .. count-1; 0 is the top of the contents, drawn last. Out of range:
    // E_INVALIDARG.
    virtual kv::com::ComPtr<IMapLayer> layer(int32_t index) = 0;
    virtual int32_t count() = 0;
    // Inserts at position 0.
    virtual void add(IMapLayer* layer) = 0;
    // Removes every entry that is this object.
    virtual void remove(IMapLayer* layer) = 0;
    // Removes all, last to first.
    virtual void removeAll() = 0;
};

struct IGroupLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{37F04339-C801-4F7E-A158-2736C956C0E3}");
    using Base = IUnknown;
};

// Group layer events: dispid 1 added(layer), 2 removed(layer).
struct _IGroupLayerEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{81F75C2E-1AD8-48F2-A66A-C67876D9F22F}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdGroupLayerAdded = 1;
inline constexpr DISPID kDispIdGroupLayerRemoved = 2;

// True when a layer with these limits draws at the denominator. A limit
// taken from the view's scale holds when the view comes back to it, though
// the view's scale is recomputed through divisions that round.
inline bool scaleInRange(double minimum, double maximum, double denominator)
{
    constexpr double kRounding = 1e-9;
    if (minimum > 0 && denominator < minimum * (1 - kRounding)) return false;
    if (maximum > 0 && denominator > maximum * (1 + kRounding)) return false;
    return true;
}
