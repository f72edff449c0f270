/*
 * One static slot serves installing and lookup alike, and lives until the program ends.
 */
#include "document/IPageLayout.h"

kv::framework::InstalledInterface<IPageLayout>& pageLayoutSlot()
{
    static kv::framework::InstalledInterface<IPageLayout> slot("the page layout (IPageLayout)");
    return slot;
}

IPageLayout& pageLayout() { return pageLayoutSlot().get(); }
