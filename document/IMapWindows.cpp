/*
 * Callers share a single slot through a local static, independent of static initialization order.
 */
#include "document/IMapWindows.h"

kv::framework::InstalledInterface<IMapWindows>& mapWindowsSlot()
{
    static kv::framework::InstalledInterface<IMapWindows> slot("the map windows (IMapWindows)");
    return slot;
}

IMapWindows& mapWindows() { return mapWindowsSlot().get(); }
