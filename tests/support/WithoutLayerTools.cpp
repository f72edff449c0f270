// Installs the stand-in for the layer tools when a test program without the
// tools starts.
#include "panes/WithoutLayerTools.h"

namespace {
const bool installed = [] {
    static WithoutLayerTools none;
    layerToolsSlot().install(none);
    return true;
}();
}  // namespace
