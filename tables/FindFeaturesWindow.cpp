#include "tables/FindFeaturesWindow.h"

#include <QHash>
#include <QPointer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgFind.h"

namespace {

QHash<CKestrava3View*, QPointer<CDlgFind>>& windows()
{
    static QHash<CKestrava3View*, QPointer<CDlgFind>> byView;
    return byView;
}

void installCommands(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_EDIT_FIND, [&frame] { OnEditFind(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_EDIT_FIND, [&frame](kv::framework::CmdUI& ui) { ui.Enable(frame.mapViewWnd() != nullptr); });
}

const bool registered = [] {
    framePanes().created.push_back(&installCommands);
    return true;
}();

}  // namespace

CDlgFind* FindWindowOf(CKestrava3View* view) { return view ? windows().value(view).data() : nullptr; }

CDlgFind* OnEditFind(CKestrava3View* view)
{
    if (!view) return nullptr;
    CDlgFind* window = FindWindowOf(view);
    if (!window) {
        QWidget* parent = view->window();
        window = new CDlgFind(view->GetActiveMap().get(), view->GetDisplay().get(), view, parent);
        windows().insert(view, window);
        view->layerChangeWindows.emplace_back(window);
        view->activeMapWindows.emplace_back(window);
        QObject::connect(view, &QObject::destroyed, window, [view, window] {
            windows().remove(view);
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
