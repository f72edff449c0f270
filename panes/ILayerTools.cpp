/*
 * Holds the single slot, made on first use, through which layerTools() reaches the installed
 * implementation.
 */
#include "panes/ILayerTools.h"

kv::framework::InstalledInterface<ILayerTools>& layerToolsSlot()
{
    static kv::framework::InstalledInterface<ILayerTools> slot("the layer tools of the map contents (ILayerTools)");
    return slot;
}

ILayerTools& layerTools() { return layerToolsSlot().get(); }
