/*
 * Keeps one slot for the program, made on the first call, from which layerTableWindows() fetches
 * the installed implementation.
 */
#include "panes/ILayerTableWindows.h"

kv::framework::InstalledInterface<ILayerTableWindows>& layerTableWindowsSlot()
{
    static kv::framework::InstalledInterface<ILayerTableWindows> slot(
        "the attribute-table windows of layers (ILayerTableWindows)");
    return slot;
}

ILayerTableWindows& layerTableWindows() { return layerTableWindowsSlot().get(); }
