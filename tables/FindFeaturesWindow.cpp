/*
 * Ties the Find command to one window per map view. At program start a handler is connected to the
 * frame panes' created signal; it installs the command on the frame, and the command then shows
 * the window kept for the frame's current map view.
 */
#include "tables/FindFeaturesWindow.h"

#include "app/CMainFrame.h"
#include "app/KeptWindows.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgFind.h"

namespace {

KeptWindows<CDlgFind, CKestrava3View>& windows()
{
    static KeptWindows<CDlgFind, CKestrava3View> byView;
    return byView;
}

void installCommands(CMainFrame& frame)
{
    // The view is asked for when the command runs, not when it is installed, so the command acts
    // on the view of that moment.
    frame.onCommand(kv::ids::ID_EDIT_FIND, [&frame] { OnEditFind(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_EDIT_FIND, [&frame](kv::framework::CmdUI& ui) { ui.Enable(frame.mapViewWnd() != nullptr); });
}

const bool registered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installCommands);
    return true;
}();

}  // namespace

CDlgFind* FindWindowOf(CKestrava3View* view) { return windows().of(view); }

CDlgFind* OnEditFind(CKestrava3View* view)
{
    if (!view) return nullptr;
    // The lambda makes the window and registers it as a follower of the view's layers.
    return windows().show(view, view, [view](QWidget* parent) {
        auto* window = new CDlgFind(view->GetActiveMap().get(), view->GetDisplay().get(), view, parent);
        view->followers().follow(window, MapViewFollowers::Layers);
        return window;
    });
}
