#pragma once
// The element layers a map (or a page) holds above its layers: graphics and
// tracking layers. The element classes live in the elements module, which
// registers them; the map makes its layers by class id through the registry.
#include <cstdint>
#include <string>

#include "engine/display/IDisplay.h"
#include "platform/com/ComPtr.h"

struct IMapElementLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{C4A0E5D2-7B31-4F6C-9E8A-2D1B3C4E5F70}");
    using Base = IUnknown;

    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    // Elements first to last (last on top), then the selection handles.
    virtual void draw(IDisplay* display, ICancelTracker* tracker) = 0;
};

// The temporary graphics of a map (recognition only; never stored).
struct ITrackingLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{DDBC1A55-FDD2-44C6-A467-45223E420384}");
    using Base = IUnknown;
};

// The element layers of a map or page, drawn in order after the layers.
struct IMapElements : IUnknown {
    static constexpr IID iid = kv::com::guid("{E6B25A13-4C8D-4F29-A1B7-3D9C0E2F6A84}");
    using Base = IUnknown;

    virtual void drawElements(IDisplay* display, ICancelTracker* tracker) = 0;
    virtual int32_t layerCount() = 0;
    // Out of range: E_INVALIDARG.
    virtual kv::com::ComPtr<IMapElementLayer> layerAt(int32_t index) = 0;
    // Adds at the end (drawn last); a layer already held is not added twice.
    virtual void addLayer(IMapElementLayer* layer) = 0;
    virtual void removeLayer(IMapElementLayer* layer) = 0;
    virtual void removeAllLayers() = 0;
};

namespace kv::engine {

// The element-layer classes a new map holds (registered by the elements
// module; a map made without them holds no element layers).
inline constexpr CLSID kMapGraphicsLayerClass = kv::com::guid("{9C4E8A24-CE00-4A5E-842E-A8E955B2D2C5}");
inline constexpr CLSID kMapTrackingLayerClass = kv::com::guid("{4F0B2C7E-8A15-4D63-9B2E-1C7A5E3D9F40}");

}  // namespace kv::engine
