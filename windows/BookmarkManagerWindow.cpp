#include "windows/BookmarkManagerWindow.h"

#include <QHash>
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgBookmark.h"

namespace {

QHash<CKestrava3Doc*, QPointer<CDlgBookmark>>& managers()
{
    static QHash<CKestrava3Doc*, QPointer<CDlgBookmark>> byDocument;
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

const bool registered = [] {
    framePanes().created.push_back(&installCommands);
    return true;
}();

}  // namespace

CDlgBookmark* BookmarkManagerOf(CKestrava3Doc* document)
{
    return document ? managers().value(document).data() : nullptr;
}

CDlgBookmark* OnBookmarkManager(CKestrava3View* view)
{
    CKestrava3Doc* document = view ? view->document() : nullptr;
    if (!document) return nullptr;
    CDlgBookmark* window = BookmarkManagerOf(document);
    if (!window) {
        QWidget* parent = view->window();
        window = new CDlgBookmark(document, view, parent);
        managers().insert(document, window);
        view->activeMapWindows.emplace_back(window);
        // The window lives as long as the view it works with.
        QObject::connect(view, &QObject::destroyed, window, [document, window] {
            managers().remove(document);
            delete window;
        });
        window->Create(parent);
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}
