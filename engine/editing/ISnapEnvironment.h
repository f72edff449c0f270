#pragma once
// Snapping of a map frame while it is edited: per feature layer, to which
// parts of its features the sketch snaps and within what tolerance.
#include <cstdint>
#include <string>

#include "engine/carto/IFeatureLayer.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"

// Snap type bits of a layer entry.
enum SnapTypeBits : int32_t {
    kSnapEnd = 1,
    kSnapVertex = 2,
    kSnapEdge = 4,
    kSnapMidpoint = 8,
};

// Where a point snapped: the snapped position, which kind of place (one of
// the bits above, 0 when nothing was within tolerance) and the layer's name
// (for the snap tip).
struct SnapHit {
    double x = 0;
    double y = 0;
    int32_t type = 0;
    std::string layerName;
};

struct ISnapEnvironment : IUnknown {
    static constexpr IID iid = kv::com::guid("{8D3F0B52-7E19-4C6A-B4D8-1A5E9C2F7036}");
    using Base = IUnknown;

    virtual int32_t layerCount() = 0;
    virtual kv::com::ComPtr<IFeatureLayer> layer(int32_t index) = 0;
    // A layer not yet listed is added at the end with no snap type.
    virtual void addLayer(IFeatureLayer* layer) = 0;
    virtual void removeLayer(IFeatureLayer* layer) = 0;
    virtual void removeAllLayers() = 0;
    // A layer's snap type bits and tolerance; 0 and 0 for a layer not listed.
    virtual void layerSnap(IFeatureLayer* layer, int32_t& type, double& tolerance) = 0;
    // Lists the layer when it is not yet listed.
    virtual void setLayerSnap(IFeatureLayer* layer, int32_t type, double tolerance) = 0;
    // Unit of every layer's tolerance: 0 pixels of the display, 1 map units.
    virtual int32_t toleranceUnit() = 0;
    virtual void setToleranceUnit(int32_t unit) = 0;
    // Snaps a map point to the nearest place of the listed layers, each
    // within its own tolerance (pixels converted through the transformation).
    // Returns false and leaves hit.type 0 when nothing is near enough.
    virtual bool snap(double x, double y, IDisplayTransformation* transformation, SnapHit& hit) = 0;
};

namespace kv::engine::clsid {
inline constexpr CLSID SnapEnvironment = kv::com::guid("{F0B6E2A9-4C1D-4E73-9B58-2D7A6E3C8F14}");
}  // namespace kv::engine::clsid
