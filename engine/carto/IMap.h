#pragma once
// The map: its layers (ILayerGroup), naming and background, spatial reference
// and drawing.
#include <string>

#include "engine/carto/IMapLayer.h"
#include "engine/carto/ISymbol.h"
#include "engine/geometry/IGeometry.h"

struct IMapProperties : IUnknown {
    static constexpr IID iid = kv::com::guid("{B1695B27-6E4B-4D00-BD86-E2A6B2DF7D1B}");
    using Base = IUnknown;

    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual std::string description() = 0;
    virtual void setDescription(const std::string& text) = 0;
    // May be none (nothing is filled).
    virtual kv::com::ComPtr<IFillSymbol> background() = 0;
    virtual void setBackground(IFillSymbol* symbol) = 0;
};
using IMapNaming = IMapProperties;
using IMapBackground = IMapProperties;

struct IMap : IUnknown {
    static constexpr IID iid = kv::com::guid("{A528CDC9-B7BF-4364-8365-C448D315F626}");
    using Base = IUnknown;

    // The first layer added to a map without one gives it its system.
    virtual kv::com::ComPtr<ISpatialReference> spatialReference() = 0;
    virtual void setSpatialReference(ISpatialReference* sr) = 0;
    // The union of the layers' extents in the map's system; none when empty.
    virtual kv::com::ComPtr<IEnvelope> fullExtent() = 0;
    // Follows the display's transformation: its extent changes fire event 2.
    virtual void bindDisplay(IDisplay* display) = 0;
    virtual kv::com::ComPtr<IDisplay> boundDisplay() = 0;
};

struct IMapDraw : IUnknown {
    static constexpr IID iid = kv::com::guid("{0057149F-533D-43E3-BE5F-C802961226FC}");
    using Base = IUnknown;

    // Background, then every layer bottom to top, per phase (geography,
    // selection, labels). The tracker may be none.
    virtual void drawLayers(IDisplay* display, ICancelTracker* tracker) = 0;
};

// Map events: dispid 8 layer added(layer), 9 layer removed(layer), 2 displayed
// extent changed. Fired inside the call that causes them.
struct _IGeneralMapEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{F2E67779-0BF8-4BB6-BB60-9973F7061AB1}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdExtentChanged = 2;
inline constexpr DISPID kDispIdLayerAdded = 8;
inline constexpr DISPID kDispIdLayerRemoved = 9;
