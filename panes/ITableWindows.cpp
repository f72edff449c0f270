/*
 * Holds the one slot for the installed table windows, made at its first use.
 */
#include "panes/ITableWindows.h"

kv::framework::InstalledInterface<ITableWindows>& tableWindowsSlot()
{
    static kv::framework::InstalledInterface<ITableWindows> slot("the windows of stand-alone tables (ITableWindows)");
    return slot;
}

ITableWindows& tableWindows() { return tableWindowsSlot().get(); }
