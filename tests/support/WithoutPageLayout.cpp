// Installs the stand-in for the page layout when a test program or benchmark
// of the document (which links no application) starts.
#include "document/WithoutPageLayout.h"

namespace {
const bool installed = [] {
    static WithoutPageLayout none;
    pageLayoutSlot().install(none);
    return true;
}();
}  // namespace
