/*
 * Keeps the single page layout slot in a function-local static, so it exists whenever an installer
 * first asks.
 */
#include "app/ILayoutProvider.h"

kv::framework::InstalledInterface<ILayoutProvider>& layoutProviderSlot()
{
    static kv::framework::InstalledInterface<ILayoutProvider> slot("the page layout's views and printing (ILayoutProvider)");
    return slot;
}

ILayoutProvider& layoutProvider() { return layoutProviderSlot().get(); }
