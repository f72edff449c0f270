/*
 * Records the selectable flags of a map's feature layers and later compares the map with that
 * record. Both go through forEachFlag, so a position in the record means the same layer as long as
 * the map's layer list is unchanged.
 */
#include "tables/SelectableFlags.h"

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IFeatureLayer.h"

namespace kv::tables {


LayerArray MapFeatureLayers(IMap* map)
{
    LayerArray layers;
    // A map that does not offer ILayerGroup gives an empty list.
    if (auto group = kv::com::query<ILayerGroup>(map)) CollectLayers(group.get(), layers, true, false, true);
    std::erase_if(layers, [](const auto& layer) { return !kv::com::query<IFeatureLayer>(layer.get()); });
    return layers;
}

namespace {

// Calls visit with each feature layer's flag until it returns false.
template <class Visit>
void forEachFlag(IMap* map, Visit visit)
{
    for (const auto& layer : MapFeatureLayers(map)) {
        auto selection = kv::com::query<IFeatureSelection>(layer.get());
        const uint32_t flag = selection && selection->selectable() ? 0xFFFFFFFFu : 0u;
        if (!visit(flag)) return;
    }
}

}  // namespace

std::vector<uint32_t> RecordSelectableFlags(IMap* map)
{
    std::vector<uint32_t> flags;
    forEachFlag(map, [&](uint32_t flag) {
        flags.push_back(flag);
        return true;
    });
    return flags;
}

bool SelectableFlagsChanged(IMap* map, const std::vector<uint32_t>& recorded)
{
    bool changed = false;
    size_t at = 0;
    forEachFlag(map, [&](uint32_t flag) {
        // The size test comes first so that recorded is not read past its end. The first
        // difference ends the walk.
        changed = at >= recorded.size() || recorded[at] != flag;
        ++at;
        return !changed;
    });
    return changed;
}

}  // namespace kv::tables
