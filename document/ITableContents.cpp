/*
 * Gives access to one program-wide slot, constructed when first asked for and then returned by
 * reference.
 */
#include "document/ITableContents.h"

kv::framework::InstalledInterface<ITableContents>& tableContentsSlot()
{
    static kv::framework::InstalledInterface<ITableContents> slot("the table contents (ITableContents)");
    return slot;
}

ITableContents& tableContents() { return tableContentsSlot().get(); }
