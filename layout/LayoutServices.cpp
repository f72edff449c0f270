#include "layout/LayoutServices.h"

#include "layout/ViewLayoutProvider.h"
#include "layout/ViewPageLayout.h"

namespace {

ViewPageLayout& viewPageLayout()
{
    static ViewPageLayout layout;
    return layout;
}

ViewLayoutProvider& viewLayoutProvider()
{
    static ViewLayoutProvider provider;
    return provider;
}

// Installed when the program starts: the frame makes the page and its rulers
// through the provider, and the document reaches the page through the layout.
[[maybe_unused]] const bool layoutInstalled = [] {
    pageLayoutSlot().install(viewPageLayout());
    layoutProviderSlot().install(viewLayoutProvider());
    return true;
}();

}  // namespace

void InstallLayoutServices(CLayoutView* view)
{
    viewPageLayout().setView(view);
    viewLayoutProvider().setView(view);
}

void RemoveLayoutServices(CLayoutView* view)
{
    if (viewPageLayout().view() != view) return;
    viewPageLayout().setView(nullptr);
    viewLayoutProvider().setView(nullptr);
}
