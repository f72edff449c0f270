// Edit > Go To XY of the main frame: the shown map view's Go To X, Y window.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgGotoXY.h"

namespace {

void installGotoXYCommand(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_EDIT_GO_TO_XY, [&frame] {
        if (!frame.layoutShown()) CDlgGotoXY::Show(frame.mapViewWnd());
    });
    frame.onUpdate(kv::ids::ID_EDIT_GO_TO_XY, [&frame](kv::framework::CmdUI& ui) {
        ui.Enable(frame.mapViewWnd() != nullptr && !frame.layoutShown());
    });
}

const bool gotoXYCommandRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installGotoXYCommand);
    return true;
}();

}  // namespace
