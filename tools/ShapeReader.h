#pragma once
// The features of a class (or of a filter's features) in order, each with
// its shape in the caller's reused buffer: streamed when the class's cursor
// can, else through a feature object per feature.
#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::tools {

class ShapeReader {
public:
    ShapeReader(IFeatureClass* featureClass, IFeatureFilter* filter);
    // The features of a cursor made already (none: no features).
    explicit ShapeReader(kv::com::ComPtr<IFeatureCursor> cursor);
    // The next feature (standing for its attributes until the next call) with
    // its shape in `shape` (empty without one); none at the end.
    IFeature* next(kv::engine::GeometryBuffer& shape);

private:
    kv::com::ComPtr<IFeatureCursor> cursor_;
    kv::com::ComPtr<IFeatureStream> stream_;
    kv::com::ComPtr<IFeature> held_;
};

}  // namespace kv::tools
