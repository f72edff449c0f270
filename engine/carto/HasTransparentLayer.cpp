#include "engine/carto/HasTransparentLayer.h"

#include "engine/carto/ILayerExtras.h"

namespace kv::engine {

namespace {

// Groups inside groups are bounded by what a document can load, yet a
// group that holds itself must not recurse for ever.
constexpr int kMaxDepth = 64;

bool search(ILayerGroup* group, bool visibleOnly, int depth)
{
    if (!group || depth > kMaxDepth) return false;
    const int32_t n = group->count();
    for (int32_t i = 0; i < n; ++i) {
        kv::com::ComPtr<IMapLayer> layer = group->layer(i);
        if (!layer || (visibleOnly && !layer->visible())) continue;
        // A group's own transparency blends all it draws, so it counts too.
        if (auto t = layer.query<ILayerTransparency>(); t && t->transparency() != 0) return true;
        if (auto inner = layer.query<ILayerGroup>(); inner && search(inner.get(), visibleOnly, depth + 1)) return true;
    }
    return false;
}

}  // namespace

bool HasTransparentLayer(ILayerGroup* group, bool visibleOnly) { return search(group, visibleOnly, 0); }

}  // namespace kv::engine
