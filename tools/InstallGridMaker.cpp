// Gives the Grid Maker command its dialog when the program starts; the
// command is offered while there is an active map.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/OfferOutputToMap.h"
#include "tools/CDlgGridMaker.h"

namespace {

void runGridMaker(CKestrava3View* view)
{
    if (!view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    // Without a map the command ends before the dialog, which is built from it.
    if (!map) return;
    CDlgGridMaker dialog(map.get(), view->displayTransformation().get(), view);
    // OK with an empty output path leaves nothing to offer, so it ends like a cancel.
    if (dialog.DoModal() != kv::framework::IDOK || dialog.outputPath().isEmpty()) return;
    OfferOutputToMap(view, map.get(), dialog.outputPath());
}

void installGridMaker(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_TOOLS_GRID_MAKER, [&frame] { runGridMaker(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_TOOLS_GRID_MAKER, [&frame](kv::framework::CmdUI& ui) {
        // The view is tested first, since the map is asked of it.
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && view->GetActiveMap());
    });
}

// Connecting during static initialisation lets the handlers be added to the frame when created is
// emitted.
const bool gridMakerRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installGridMaker);
    return true;
}();

}  // namespace
