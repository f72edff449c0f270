#pragma once
// Drawing a layer of elements at the layer's reference scale: for as long as
// the scope lives, the transformation the layer is drawn or measured with
// carries the layer's reference scale, so that texts, markers and lines take
// the sizes they have at that scale (a page drawn at 25 % shows its title a
// quarter as large, as the paper has it); afterwards it carries its own
// again. A layer without a reference scale changes nothing.
#include "engine/display/IDisplayTransformation.h"

namespace kv::engine {

class LayerReferenceScale {
public:
    LayerReferenceScale(IUnknown* layer, IDisplayTransformation* transformation);
    ~LayerReferenceScale();
    LayerReferenceScale(const LayerReferenceScale&) = delete;
    LayerReferenceScale& operator=(const LayerReferenceScale&) = delete;

private:
    kv::com::ComPtr<IReferenceScale> target_;
    double before_ = 0;
};

}  // namespace kv::engine
