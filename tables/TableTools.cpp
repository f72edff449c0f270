// The tables' own tools for the records of the table windows: the statistics
// and Summarize dialogs, the page layout's table and Select By Attributes.
#include <QApplication>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/IPageLayout.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgDBSelStats.h"
#include "tables/CDlgSelStats.h"
#include "tables/CDlgSummarizeEn.h"
#include "tables/ITableTools.h"
#include "tables/SelectionToolWindows.h"

namespace kv::tables {
namespace {

// Gives null when there is no application object or it has no main frame yet, so both callers
// below test the result before using it.
CMainFrame* mainFrame()
{
    CKestrava3App* app = CKestrava3App::theApp();
    return app ? app->mainFrame() : nullptr;
}

class TableTools final : public ITableTools {
public:
    void layerStatistics(IFeatureLayer* layer, int32_t field, bool selectedOnly) override
    {
        CDlgSelStats dialog(layer, field, QApplication::activeWindow());
        dialog.selectedOnly = selectedOnly;
        dialog.DoModal();
    }
    void tableStatistics(IUnknown* source, int32_t field, const std::vector<int32_t>& rows) override
    {
        CDlgDBSelStats dialog(kv::com::query<ITableSource>(source).get(), field, QApplication::activeWindow());
        dialog.rowNumbers = rows;
        dialog.DoModal();
    }
    TableSummary summarize(IUnknown* source, bool selectedOnly) override
    {
        CDlgSummarizeEn dialog(QApplication::activeWindow());
        dialog.SetSource(source);
        // The check is only ever switched on here; otherwise the dialog keeps the state it starts
        // with.
        if (selectedOnly) dialog.SetSelectedOnly(true);
        // Any ending other than OK gives an empty summary, and callers tell a cancelled dialog by
        // the empty output path.
        if (dialog.DoModal() != kv::framework::IDOK) return {};
        return {dialog.outputPath(), dialog.fieldAliases()};
    }
    // The records go to the page layout; the page is shown afterwards, so the
    // user sees where they went.
    bool addTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns,
                          const std::vector<int32_t>& widths) override
    {
        // When nothing could be placed, the view does not switch to the page. Without a main frame
        // the table still counts as placed and the result is true.
        if (!pageLayout().addTableToLayout(source, filter, columns, widths)) return false;
        if (CMainFrame* frame = mainFrame()) frame->OnLayoutView();
        return true;
    }
    void showSelectByAttributes(IMapLayer* layer) override
    {
        CMainFrame* frame = mainFrame();
        ShowSelectByAttributesDialog(frame ? frame->mapViewWnd() : nullptr, layer);
    }
};

// The value is not used; its initialiser does the work, registering the tools while the program's
// static objects are being set up. The object is static so that it outlives the lambda.
const bool installed = [] {
    static TableTools tools;
    tableToolsSlot().install(tools);
    return true;
}();

}  // namespace
}  // namespace kv::tables

kv::framework::InstalledInterface<ITableTools>& tableToolsSlot()
{
    // Built on the first call, so the initialiser above can use the slot however the static
    // objects of other source files are ordered.
    static kv::framework::InstalledInterface<ITableTools> slot("the tables' tools (ITableTools)");
    return slot;
}

ITableTools& tableTools() { return tableToolsSlot().get(); }
