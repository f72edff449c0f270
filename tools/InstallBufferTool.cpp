// Gives the map view's Buffer command its dialog when the program starts; the
// command is offered while the active map holds a feature layer.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/OfferOutputToMap.h"
#include "tools/CDlgBufferTool.h"

namespace {

void runBufferTool(CKestrava3View* view)
{
    if (!view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    if (!CKestrava3View::HasFeatureLayers(map.get(), 1)) return;
    // Without a document the dialog gets unit 0.
    const int unit = view->document() ? view->document()->GetActiveMapUnit() : 0;
    // The local map pointer keeps the map referenced while the dialog runs, so the output is
    // offered to the map it was opened for.
    CDlgBufferTool dialog(map.get(), unit, view);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    OfferOutputToMap(view, map.get(), dialog.outputPath());
}

void installBufferTool(CMainFrame& frame)
{
    // The view is asked for at each call, not kept; the captured frame must outlive both handlers.
    frame.onCommand(kv::ids::ID_TOOLS_BUFFER, [&frame] { runBufferTool(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_TOOLS_BUFFER, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && CKestrava3View::HasFeatureLayers(view->GetActiveMap().get(), 1));
    });
}

// Initialising this constant makes the connection at program start; the handlers are attached
// later, when FramePanes emits created.
const bool bufferToolRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installBufferTool);
    return true;
}();

}  // namespace
