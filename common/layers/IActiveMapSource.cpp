/*
 * Keeps the single process-wide slot, created on first use, through which layer functions reach
 * the active map.
 */
#include "common/layers/IActiveMapSource.h"

kv::framework::InstalledInterface<IActiveMapSource>& activeMapSourceSlot()
{
    static kv::framework::InstalledInterface<IActiveMapSource> slot("the layer functions' active map (IActiveMapSource)");
    return slot;
}

IActiveMapSource& activeMapSource() { return activeMapSourceSlot().get(); }
