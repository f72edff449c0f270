#include "engine/carto/LayerList.h"

#include "platform/com/ComError.h"

namespace kv::engine {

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
            out.push_back(*it);
            it = layers_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

kv::com::ComPtr<IMapLayer> LayerList::popBottom()
{
    if (layers_.empty()) return {};
    auto l = layers_.back();
    layers_.pop_back();
    return l;
}

void LayerList::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) const
{
    // A copy: a sink may change the list while a layer draws.
    const auto snapshot = layers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (tracker && !tracker->continueDrawing()) return;
        (*it)->draw(phase, display, tracker);
    }
}

}  // namespace kv::engine
