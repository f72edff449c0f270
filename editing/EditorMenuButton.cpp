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
    // Every button whose menu holds the command: a bar that was built again
    // (customised, its state restored) may still hold its old buttons.
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        QMenu* menu = button->menu();
        if (!menu) continue;
        for (QAction* a : menu->actions())
            if (kv::framework::CommandRouter::commandId(a) == id) {
                if (button->defaultAction() != a) button->setDefaultAction(a);
                break;
            }
    }
}

}  // namespace kv::editing
