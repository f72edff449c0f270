#pragma once
// The selectable flags of a map's feature layers, recorded when a tool window
// lists the layers and watched by its timer, so that a window listing only
// selectable layers follows a flag changed elsewhere.
#include <cstdint>
#include <vector>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IMap.h"

namespace kv::tables {

// The map's feature layers, group layers entered, hidden layers included, in
// that order (the order of the lists of the selection tool windows).
LayerArray MapFeatureLayers(IMap* map);

// One entry per feature layer of the map (group layers entered, hidden layers
// included), in that order: its selection's selectable flag as a widened
// boolean (all bits set when on), 0 for a layer without a selection.
std::vector<uint32_t> RecordSelectableFlags(IMap* map);

// True at the first feature layer whose flag differs from the recorded one at
// its position, or at a feature layer past the recorded ones.
bool SelectableFlagsChanged(IMap* map, const std::vector<uint32_t>& recorded);

}  // namespace kv::tables
