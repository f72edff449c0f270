/*
 * Keeps the program's one ITableExport slot, built on the first call so that start-up code can
 * already install into it.
 */
#include "tables/ITableExport.h"

kv::framework::InstalledInterface<ITableExport>& tableExportSlot()
{
    static kv::framework::InstalledInterface<ITableExport> slot("the tables' Export Data (ITableExport)");
    return slot;
}

ITableExport& tableExport() { return tableExportSlot().get(); }
