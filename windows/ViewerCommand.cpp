// Window > Viewer of the map view: one more map viewer each time, kept in the
// main frame's list of viewer windows.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgMapViewer.h"

namespace {

void installViewerCommand(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_WINDOW_VIEWER, [&frame] {
        if (frame.layoutShown()) return;
        if (CDlgMapViewer* viewer = CDlgMapViewer::Open(frame.mapViewWnd())) frame.viewerWindows.add(viewer);
    });
    frame.onUpdate(kv::ids::ID_WINDOW_VIEWER, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && view->mapControl() && view->mapControl()->currentMap() && !frame.layoutShown());
    });
}

const bool viewerCommandRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installViewerCommand);
    return true;
}();

}  // namespace
