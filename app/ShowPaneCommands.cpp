// Window > Map Content and Table Content: each shows its pane when it is
// hidden and hides it when it is shown; the menu item is checked while shown.
#include <QDockWidget>

#include "app/CMainFrame.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {
int paneOfCommand(int id) { return id == ID_WINDOW_MAP_CONTENT ? ID_PANE_MAP_CONTENTS : ID_PANE_TABLE_CONTENTS; }
}  // namespace

void CMainFrame::OnShowPane(int id)
{
    QDockWidget* pane = dockPane(paneOfCommand(id));
    if (!pane) return;
    const bool show = !pane->isVisible();
    pane->setVisible(show);
    if (show) pane->raise();
}

void CMainFrame::InstallShowPaneCommands()
{
    for (int id : {ID_WINDOW_MAP_CONTENT, ID_WINDOW_TABLE_CONTENT}) {
        onCommand(id, [this, id] { OnShowPane(id); });
        onUpdate(id, [this, id](kv::framework::CmdUI& ui) {
            QDockWidget* pane = dockPane(paneOfCommand(id));
            ui.Enable(pane != nullptr);
            ui.SetCheck(pane && pane->isVisible());
        });
    }
}
