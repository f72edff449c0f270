// Gives the main frame Selection > Statistics when the program starts: the
// map view's statistics window, made on first use and shown again later.
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelStats.h"

namespace kv::tables {
namespace {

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
        view->followers().follow(window, MapViewFollowers::ActiveMap | MapViewFollowers::Selection | MapViewFollowers::Layers);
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
    QObject::connect(&framePanes(), &FramePanes::created, &installCommands);
    return true;
}();

}  // namespace
}  // namespace kv::tables
