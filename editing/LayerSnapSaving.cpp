/*
 * Puts one snap type on the layers for a while and later restores their own, with the caller's
 * saved list carrying the state between the two calls.
 */
#include "editing/LayerSnapSaving.h"

namespace kv::editing {

void SaveOrRestoreLayerSnapping(ISnapEnvironment& frameSnap, std::vector<SavedLayerSnap>& saved, bool save,
                                int32_t snapType)
{
    if (!save) {
        for (const SavedLayerSnap& s : saved) frameSnap.setLayerSnap(s.layer.get(), s.type, s.tolerance);
        return;
    }
    const int32_t count = frameSnap.layerCount();
    for (int32_t i = 0; i < count; ++i) {
        SavedLayerSnap s;
        s.layer = frameSnap.layer(i);
        if (!s.layer) continue;
        // Read before the overwrite below, or the restore would bring back snapType.
        frameSnap.layerSnap(s.layer.get(), s.type, s.tolerance);
        saved.push_back(s);
        frameSnap.setLayerSnap(s.layer.get(), snapType, kSnapToTolerance);
    }
}

}  // namespace kv::editing
