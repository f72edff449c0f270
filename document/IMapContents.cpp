/*
 * The slot is a local static, so whichever caller comes first constructs it before use.
 */
#include "document/IMapContents.h"

kv::framework::InstalledInterface<IMapContents>& mapContentsSlot()
{
    static kv::framework::InstalledInterface<IMapContents> slot("the map contents (IMapContents)");
    return slot;
}

IMapContents& mapContents() { return mapContentsSlot().get(); }
