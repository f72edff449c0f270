/*
 * Tracks held keys by slot, keeping one tool for all of them.
 */
#include "document/MapTemporaryTools.h"

#include <utility>

int MapTemporaryTools::slotOf(int key)
{
    switch (key) {
    case 0x5A: return 0;
    case 0x58: return 1;
    case 0x43: return 2;
    case 0x42: return 3;
    default: return -1;
    }
}

void MapTemporaryTools::holdTool(int slot, int toolId, kv::com::ComPtr<IUnknown> tool)
{
    held_[slot] = true;
    keptToolId_ = toolId;
    keptTool_ = std::move(tool);
}

bool MapTemporaryTools::letGo(int slot)
{
    // With slots 0 and 2 held, letGo(0) gives false and letGo(2) then true.
    if (slot < 0 || !held_[slot] || ctrlDown_) return false;
    held_[slot] = false;
    return !anyHeld();
}
