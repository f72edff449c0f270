// Installs the stand-in for the tools' Export Data when a test program with
// the tables and without the tools starts.
#include "tables/WithoutTableExport.h"

namespace {
const bool installed = [] {
    static WithoutTableExport none;
    tableExportSlot().install(none);
    return true;
}();
}  // namespace
