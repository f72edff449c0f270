// Installs the stand-in for editing when a test program without editing starts.
#include "document/WithoutEditing.h"

namespace {
const bool installed = [] {
    static WithoutEditing none;
    frameEditingSlot().install(none);
    mapViewEditToolsSlot().install(none);
    return true;
}();
}  // namespace
