/*
 * Keeps an ordered list of layer references, searches it by COM identity and draws it. Identity
 * matters because one object can be reached through different interface pointers, so raw pointers
 * are not compared. The deep search also follows group layers through their children.
 */
#include "engine/carto/LayerList.h"

#include <algorithm>

#include "platform/com/ComError.h"

namespace kv::engine {

// iid goes into the error only, so that it names the interface the caller was serving.
kv::com::ComPtr<IMapLayer> LayerList::at(int32_t index, const IID& iid) const
{
    if (index < 0 || index >= count())
        throw kv::com::ComError(E_INVALIDARG, iid, "Layer index " + std::to_string(index) + " is out of range.");
    return layers_[static_cast<size_t>(index)];
}

std::vector<kv::com::ComPtr<IMapLayer>> LayerList::removeAll(IMapLayer* layer)
{
    std::vector<kv::com::ComPtr<IMapLayer>> out;
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (kv::com::sameObject(it->get(), layer)) {
            // The reference is taken before the erase, so the layer outlives its entry; erase
            // returns the next position, hence no increment here.
            out.push_back(*it);
            it = layers_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

void LayerList::insertAt(int32_t index, IMapLayer* layer)
{
    // With 3 layers, index 9 becomes 3 (the bottom) and -1 becomes 0 (the top).
    const auto pos = static_cast<std::ptrdiff_t>(std::clamp(index, 0, count()));
    layers_.insert(layers_.begin() + pos, kv::com::ComPtr<IMapLayer>(layer));
}

int32_t LayerList::indexOf(IUnknown* object) const
{
    if (!object) return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (kv::com::sameObject(layers_[i].get(), object)) return static_cast<int32_t>(i);
    return -1;
}

bool LayerList::holdsDeep(IUnknown* object) const
{
    if (indexOf(object) >= 0) return true;
    for (const auto& l : layers_) {
        auto group = l.query<ILayerGroup>();
        if (!group) continue;
        for (int32_t i = 0; i < group->count(); ++i) {
            auto child = group->layer(i);
            if (kv::com::sameObject(child.get(), object)) return true;
            if (auto sub = child.query<ILayerGroup>()) {
                // A temporary list of the subgroup's children lets the same search run one level
                // down. The recursion relies on no group being nested in itself.
                LayerList nested;
                for (int32_t k = 0; k < sub->count(); ++k) nested.layers_.push_back(sub->layer(k));
                if (nested.holdsDeep(object)) return true;
            }
        }
    }
    return false;
}

kv::com::ComPtr<IMapLayer> LayerList::popBottom()
{
    if (layers_.empty()) return {};
    // Copied before the pop, so the caller receives a live reference.
    auto l = layers_.back();
    layers_.pop_back();
    return l;
}

void LayerList::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) const
{
    // A copy: a sink may change the list while a layer draws.
    const auto snapshot = layers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // Asked before the first layer too, so a drawing already cancelled paints nothing; without
        // a tracker all layers are drawn.
        if (tracker && !tracker->continueDrawing()) return;
        (*it)->draw(phase, display, tracker);
    }
}

}  // namespace kv::engine
