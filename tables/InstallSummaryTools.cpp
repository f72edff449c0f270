// Gives the table windows Summarize and the statistics of a field when the
// program starts, so their "Summarize..." and "Statistics..." entries are
// live, and the main frame Selection > Statistics: the map view's statistics
// window, made on first use and shown again later.
#include <QApplication>
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBSelStats.h"
#include "tables/CDlgSelStats.h"
#include "tables/CDlgSummarizeEn.h"
#include "tables/TableToolServices.h"

namespace kv::tables {
namespace {

TableToolServices::Summary runSummarize(IUnknown* source, bool selectedOnly)
{
    CDlgSummarizeEn dialog(QApplication::activeWindow());
    dialog.SetSource(source);
    if (selectedOnly) dialog.SetSelectedOnly(true);
    if (dialog.DoModal() != kv::framework::IDOK) return {};
    return {dialog.outputPath(), dialog.fieldAliases()};
}

void runLayerStatistics(IFeatureLayer* layer, int32_t field, bool selectedOnly)
{
    CDlgSelStats dialog(layer, field, QApplication::activeWindow());
    dialog.selectedOnly = selectedOnly;
    dialog.DoModal();
}

void runTableStatistics(IUnknown* source, int32_t field, const std::vector<int32_t>& rows)
{
    CDlgDBSelStats dialog(kv::com::query<ITableSource>(source).get(), field, QApplication::activeWindow());
    dialog.rowNumbers = rows;
    dialog.DoModal();
}

const QString kViewWindowName = QStringLiteral("SelectionStatistics");

// The view's statistics window: made once, registered for the active map,
// the selection and the layers; shown (and so refreshed) on every command.
void showSelectionStatistics(CMainFrame& frame)
{
    CKestrava3View* view = frame.mapViewWnd();
    if (!view) return;
    auto* window = frame.findChild<CDlgSelStats*>(kViewWindowName, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new CDlgSelStats(view->GetActiveMap().get(), &frame);
        window->setObjectName(kViewWindowName);
        window->setWindowFlag(Qt::Tool);
        window->activeMap = [view = QPointer<CKestrava3View>(view)] {
            return view ? view->GetActiveMap() : kv::com::ComPtr<IMap>();
        };
        view->activeMapWindows.push_back(window);
        view->selectionWindows.push_back(window);
        view->layerChangeWindows.push_back(window);
    }
    if (window->isVisible()) window->Refresh();
    else
        window->Create(&frame);
    window->raise();
}

void installCommands(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_SELECTION_STATISTICS, [&frame] { showSelectionStatistics(frame); });
    frame.onUpdate(kv::ids::ID_SELECTION_STATISTICS,
                   [&frame](kv::framework::CmdUI& ui) { ui.Enable(frame.mapViewWnd() != nullptr); });
}

const bool summaryToolsRegistered = [] {
    tableToolServices().summarize = &runSummarize;
    tableToolServices().layerStatistics = &runLayerStatistics;
    tableToolServices().tableStatistics = &runTableStatistics;
    framePanes().created.push_back(&installCommands);
    return true;
}();

}  // namespace
}  // namespace kv::tables
