#pragma once
// The features the map view's Copy took: each one's shape, the feature
// itself (its values are read when pasted) and the layer it came from, with
// which kinds of layer they came from. Paste asks whether the edit target's
// kind takes them.
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

class FeatureCopyBuffer {
public:
    // Appends one copied feature; the kinds follow its layer's shapes.
    void Add(IGeometry* geometry, IFeature* feature, IFeatureLayer* layer);
    void Clear();
    int32_t size() const { return static_cast<int32_t>(geometries_.size()); }
    bool empty() const { return geometries_.empty(); }
    // Entry i; an index outside the buffer raises E_INVALIDARG.
    kv::com::ComPtr<IGeometry> GetGeometry(int32_t i) const;
    kv::com::ComPtr<IFeature> GetFeature(int32_t i) const;
    kv::com::ComPtr<IFeatureLayer> layerAt(int32_t i) const;
    // Whether a layer of the target kind code (1 point, 2 line, 3 polygon,
    // 256 added for multipoints) takes the copied shapes: a multipoint layer
    // takes points and multipoints, a point layer points alone, a line layer
    // lines and polygon boundaries, a polygon layer polygons alone.
    bool IsCompatibleWith(int32_t targetKind) const;

private:
    void check(int32_t i) const;

    std::vector<kv::com::ComPtr<IGeometry>> geometries_;
    std::vector<kv::com::ComPtr<IFeature>> features_;
    std::vector<kv::com::ComPtr<IFeatureLayer>> layers_;
    // Which kinds of layer the copied features came from (a multipoint
    // layer counts as points as well).
    bool hasPoints_ = false;
    bool hasMultipoints_ = false;
    bool hasLines_ = false;
    bool hasPolygons_ = false;
};
