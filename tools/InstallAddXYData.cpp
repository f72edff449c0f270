// Gives Tools > Add XY Data its dialog when the program starts; the command
// is offered while there is an active map to add the points to.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/ITableContents.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgAddXY.h"
#include "tools/OfferOutputToMap.h"

namespace {

void runAddXYData(CKestrava3View* view)
{
    if (!view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    if (!map) return;
    CDlgAddXY dialog(tableContents().listedTableSources(), map.get(), view);
    if (dialog.DoModal() != kv::framework::IDOK || dialog.outputPath().isEmpty()) return;
    OfferOutputToMap(view, map.get(), dialog.outputPath());
}

void installAddXYData(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_TOOLS_ADD_XY_DATA, [&frame] { runAddXYData(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_TOOLS_ADD_XY_DATA, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && view->GetActiveMap());
    });
}

const bool addXYDataRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installAddXYData);
    return true;
}();

}  // namespace
