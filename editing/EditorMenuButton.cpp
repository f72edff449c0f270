#include "editing/EditorMenuButton.h"

#include <QMenu>
#include <QToolButton>

#include "app/CKestrava3App.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace kv::editing {

void ShowOnEditorMenuButton(int id)
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    CKvDToolBar* bar = frame ? frame->toolBar(kv::ids::IDR_EDITOR_TOOLBAR) : nullptr;
    if (!bar) return;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        QMenu* menu = button->menu();
        if (!menu) continue;
        for (QAction* a : menu->actions())
            if (kv::framework::CommandRouter::commandId(a) == id) {
                button->setDefaultAction(a);
                return;
            }
    }
}

}  // namespace kv::editing
