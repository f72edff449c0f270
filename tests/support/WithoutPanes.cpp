// Installs the stand-ins for the contents panes when a test program without the panes starts.
#include "document/WithoutMapContents.h"
#include "document/WithoutTableContents.h"

namespace {
const bool installed = [] {
    static WithoutMapContents noMap;
    mapContentsSlot().install(noMap);
    static WithoutTableContents noTables;
    tableContentsSlot().install(noTables);
    return true;
}();
}  // namespace
