// Toolbar buttons with a drop-down menu of tools. The button runs the tool
// it shows; choosing another tool from the menu runs that one and puts it on
// the button's face, and so does a face that becomes unusable while another
// tool of the menu is usable.
#include <QMenu>
#include <QToolButton>

#include "app/ProgramResources.h"
#include "app/CKvDToolBar.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

struct MenuButton {
    int command;
    int menu;
};
constexpr MenuButton kMenuButtons[] = {
    {ID_DRAW_RECTANGLE, IDR_DRAW_RECTANGLE_MENU}, {ID_DRAW_TEXT, IDR_DRAW_TEXT_MENU}, {ID_LINE_MEASUREMENT, IDR_MEASURE_TOOLS_MENU},
    // The Editor toolbar's sketch tools and edit tasks.
    {ID_EDITOR_SKETCH_TOOL, IDR_SKETCH_TOOLS_MENU}, {ID_EDITOR_CREATE_NEW_FEATURE, IDR_EDIT_TASKS_MENU}};

}  // namespace

void CKvDToolBar::attachMenuButtons()
{
    if (!resources_) return;
    for (const MenuButton& mb : kMenuButtons) {
        QAction* own = router_.findAction(mb.command);
        auto* button = own ? qobject_cast<QToolButton*>(widgetForAction(own)) : nullptr;
        const kv::framework::MenuResource* res = button ? resources_->own().menu(mb.menu) : nullptr;
        if (!res) continue;
        // The menu is the resource's first pop-up.
        const auto& items = res->items.size() == 1 && res->items.front().popup ? res->items.front().children : res->items;
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("toolMenu%1").arg(mb.menu));
        kv::framework::buildMenu(menu, items, router_);
        router_.attachMenu(menu);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // The face may be any command of the menu, which the toolbar does not
        // hold: the idle update keeps the menu's commands current while the
        // button shows. (The button does not take the menu's actions itself: a
        // tool button drops its face when one of its actions goes away.)
        router_.watchWidget(button, menu);
        QObject::connect(menu, &QMenu::triggered, button, [button](QAction* chosen) {
            const int id = kv::framework::CommandRouter::commandId(chosen);
            // Tools come to the face; a dialog command (Default Graphics Style) does not.
            if (id > 0 && id != ID_DRAW_DEFAULT_STYLE) button->setDefaultAction(chosen);
        });
        // A face that cannot be used gives way to the first tool of the menu that
        // can, so the menu stays within reach.
        auto keepUsableFace = [this, button, menu] {
            QAction* face = button->defaultAction();
            if (!face || face->isEnabled()) return;
            router_.updateActions(menu->actions());
            for (QAction* a : menu->actions()) {
                const int id = kv::framework::CommandRouter::commandId(a);
                if (id > 0 && id != ID_DRAW_DEFAULT_STYLE && a->isEnabled()) {
                    button->setDefaultAction(a);
                    return;
                }
            }
        };
        for (QAction* a : menu->actions()) QObject::connect(a, &QAction::changed, button, keepUsableFace);
    }
}
