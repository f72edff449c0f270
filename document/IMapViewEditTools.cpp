/*
 * Both functions reach one shared slot, constructed on the first call, whether that installs or
 * asks.
 */
#include "document/IMapViewEditTools.h"

kv::framework::InstalledInterface<IMapViewEditTools>& mapViewEditToolsSlot()
{
    static kv::framework::InstalledInterface<IMapViewEditTools> slot("the map view's edit tools (IMapViewEditTools)");
    return slot;
}

IMapViewEditTools& mapViewEditTools() { return mapViewEditToolsSlot().get(); }
