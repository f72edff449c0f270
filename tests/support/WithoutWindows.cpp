// Installs the stand-in for the map windows when a test program without them starts.
#include "document/WithoutMapWindows.h"

namespace {
const bool installed = [] {
    static WithoutMapWindows none;
    mapWindowsSlot().install(none);
    return true;
}();
}  // namespace
