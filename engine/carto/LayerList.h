#pragma once
// The ordered layers of a map or group layer (0 = top of the contents) and
// the firing of dispatch events to sinks.
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ConnectionPoint.h"

namespace kv::engine {

// Calls Invoke(dispid) with one object argument (or none) on every sink.
template <class Events>
void fireDispatch(kv::com::ConnectionPoint<Events>& point, DISPID id, IUnknown* arg)
{
    kv::com::Variant v(arg);
    point.fire([&](Events* sink) {
        DISPPARAMS params;
        if (arg) {
            params.rgvarg = &v;
            params.cArgs = 1;
        }
        sink->Invoke(id, IID{}, 0x409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    });
}

class LayerList {
public:
    kv::com::ComPtr<IMapLayer> at(int32_t index, const IID& iid) const;
    int32_t count() const { return static_cast<int32_t>(layers_.size()); }
    void insertTop(IMapLayer* layer) { layers_.insert(layers_.begin(), kv::com::ComPtr<IMapLayer>(layer)); }
    // Inserts at index (clamped to 0..count).
    void insertAt(int32_t index, IMapLayer* layer);
    // Position of the object (by identity), -1 when not held.
    int32_t indexOf(IUnknown* object) const;
    // True when the object is held here or inside a group held here.
    bool holdsDeep(IUnknown* object) const;
    // Removes every entry that is the object; returns them in order.
    std::vector<kv::com::ComPtr<IMapLayer>> removeAll(IMapLayer* layer);
    kv::com::ComPtr<IMapLayer> popBottom();
    const std::vector<kv::com::ComPtr<IMapLayer>>& layers() const { return layers_; }

    // Draws bottom to top (last index first), polling the tracker between layers.
    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) const;

private:
    std::vector<kv::com::ComPtr<IMapLayer>> layers_;
};

}  // namespace kv::engine
