/*
 * Holds the frames' editing in a function-local static, so the slot exists from its first use.
 */
#include "document/IFrameEditing.h"

kv::framework::InstalledInterface<IFrameEditing>& frameEditingSlot()
{
    static kv::framework::InstalledInterface<IFrameEditing> slot("the frames' editing (IFrameEditing)");
    return slot;
}

IFrameEditing& frameEditing() { return frameEditingSlot().get(); }
