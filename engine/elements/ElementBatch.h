#pragma once
// Holds a graphics layer's events for the span of a scope: adding thousands of
// elements tells the sinks (toolbar, views) once, not once per element.
#include "engine/elements/IGraphicsLayer.h"

namespace kv::engine {

class ElementBatch {
public:
    explicit ElementBatch(IUnknown* layer) : batch_(kv::com::query<IElementBatch>(layer))
    {
        if (batch_) batch_->beginBatch();
    }
    ~ElementBatch()
    {
        if (batch_) batch_->endBatch();
    }
    ElementBatch(const ElementBatch&) = delete;
    ElementBatch& operator=(const ElementBatch&) = delete;

private:
    kv::com::ComPtr<IElementBatch> batch_;
};

}  // namespace kv::engine
