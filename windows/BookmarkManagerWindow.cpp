/*
 * Keeps one bookmark dialog per document and ties the manager command to it. A static initialiser
 * subscribes to the creation of main frames, each new frame then gets a command and an update
 * handler, and the command goes from the frame's map view to the document whose dialog is shown.
 */
#include "windows/BookmarkManagerWindow.h"

#include "app/CMainFrame.h"
#include "app/KeptWindows.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgBookmark.h"

namespace {

KeptWindows<CDlgBookmark, CKestrava3Doc>& managers()
{
    // Built on the first call, so it exists however early in start-up it is asked for.
    static KeptWindows<CDlgBookmark, CKestrava3Doc> byDocument;
    return byDocument;
}

void installCommands(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_BOOKMARK_MANAGER, [&frame] { OnBookmarkManager(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_BOOKMARK_MANAGER, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && view->document());
    });
}

const bool bookmarkManagerRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installCommands);
    return true;
}();

}  // namespace

CDlgBookmark* BookmarkManagerOf(CKestrava3Doc* document) { return managers().of(document); }

CDlgBookmark* OnBookmarkManager(CKestrava3View* view)
{
    CKestrava3Doc* document = view ? view->document() : nullptr;
    if (!document) return nullptr;
    // The window lives as long as the view it works with.
    return managers().show(document, view, [&](QWidget* parent) { return new CDlgBookmark(document, view, parent); });
}
