// Add to Layout of the attribute tables goes to the page layout; the page is
// shown afterwards, so the user sees where the records went.
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/DocumentServices.h"
#include "tables/TableToolServices.h"

namespace kv::tables {
namespace {

const bool addToLayoutRegistered = [] {
    tableToolServices().addTableToLayout = [](IUnknown* source, IFeatureFilter* filter, int32_t columns,
                                              const std::vector<int32_t>& widths) {
        const auto& add = documentServices().addTableToLayout;
        if (!add || !add(source, filter, columns, widths)) return false;
        if (CKestrava3App* app = CKestrava3App::theApp(); app && app->mainFrame()) app->mainFrame()->OnLayoutView();
        return true;
    };
    return true;
}();

}  // namespace
}  // namespace kv::tables
