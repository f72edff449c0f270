// Window > Overview and Window > Magnifier: each opens another window over
// the map view, kept in the frame's list of its kind. Neither works on the
// page layout.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgMagnifier.h"
#include "windows/CDlgOverview.h"

namespace {

void installMapWindowCommands(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_WINDOW_OVERVIEW, [&frame] {
        if (frame.layoutShown()) return;
        CKestrava3View* view = frame.mapViewWnd();
        if (auto* window = CDlgOverview::Open(view)) {
            frame.overviewWindows.add(window);
            // Every private message of the map view reaches the overview windows.
            view->followers().follow(window, MapViewFollowers::Everything);
        }
    });
    frame.onCommand(kv::ids::ID_WINDOW_MAGNIFIER, [&frame] {
        if (frame.layoutShown()) return;
        if (auto* window = CDlgMagnifier::Open(frame.mapViewWnd())) frame.magnifierWindows.add(window);
    });
    for (int id : {kv::ids::ID_WINDOW_OVERVIEW, kv::ids::ID_WINDOW_MAGNIFIER})
        frame.onUpdate(id, [&frame](kv::framework::CmdUI& ui) {
            CKestrava3View* view = frame.mapViewWnd();
            ui.Enable(view && view->mapControl() && !frame.layoutShown());
        });
}

const bool mapWindowCommandsRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installMapWindowCommands);
    return true;
}();

}  // namespace
