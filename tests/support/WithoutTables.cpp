// Installs the stand-ins for the tables' windows when a test program without
// the tables starts.
#include "panes/WithoutLayerTableWindows.h"
#include "panes/WithoutTableWindows.h"

namespace {
const bool installed = [] {
    static WithoutLayerTableWindows noLayerWindows;
    layerTableWindowsSlot().install(noLayerWindows);
    static WithoutTableWindows noTableWindows;
    tableWindowsSlot().install(noTableWindows);
    return true;
}();
}  // namespace
