#pragma once
// One-shot snapping of the next vertex: the frame's per-layer snapping is
// saved, every layer set to one snap type for a single click, and then put
// back as it was.
#include <vector>

#include "engine/editing/ISnapEnvironment.h"

namespace kv::editing {

// A layer's snapping as it was before the click.
struct SavedLayerSnap {
    kv::com::ComPtr<IFeatureLayer> layer;
    int32_t type = 0;
    double tolerance = 0;
};

// How near the one-shot snap looks, in map units.
inline constexpr double kSnapToTolerance = 300.0;

// With save: every layer of the frame's snapping, in order, goes into saved
// with its type and tolerance, and is then set to snapType within
// kSnapToTolerance. Without save: every saved entry is written back to the
// frame's snapping (snapType is not used).
void SaveOrRestoreLayerSnapping(ISnapEnvironment& frameSnap, std::vector<SavedLayerSnap>& saved, bool save,
                                int32_t snapType);

}  // namespace kv::editing
