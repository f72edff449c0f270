// Installs the stand-ins for the page layout when a test program or benchmark
// without it starts: the document's page layout and the application's views
// and printing of the page.
#include "app/WithoutLayout.h"
#include "document/WithoutPageLayout.h"

namespace {
const bool installed = [] {
    static WithoutPageLayout noPage;
    pageLayoutSlot().install(noPage);
    static WithoutLayout noLayout;
    layoutProviderSlot().install(noLayout);
    return true;
}();
}  // namespace
