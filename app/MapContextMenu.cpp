// The context menus of the map view: the view chooses the menu resource, the
// frame builds it and routes its choices.
#include <QMenu>

#include "app/CMainFrame.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiResources.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

// Items of their own that pass a choice on to the routed commands, so that
// the menu's texts do not replace those of the main menu's same commands.
// Sub-menus stay sub-menus.
void addMirroredItems(QMenu& menu, const std::vector<kv::framework::MenuItem>& items,
                      kv::framework::CommandRouter& router, std::vector<std::pair<QAction*, QAction*>>& mirrors)
{
    for (const auto& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (item.popup) {
            addMirroredItems(*menu.addMenu(item.text), item.children, router, mirrors);
        } else {
            QAction* routed = router.action(item.id);
            QAction* own = menu.addAction(item.text);
            own->setStatusTip(routed->statusTip());
            QObject::connect(own, &QAction::triggered, routed, [routed] { routed->trigger(); });
            mirrors.emplace_back(own, routed);
        }
    }
}

}  // namespace

void CMainFrame::ShowMapContextMenu(const QPoint& globalPos, int menuId)
{
    const kv::framework::MenuResource* res = parts_.resources.own().menu(menuId);
    if (!res || !router()) return;
    // The first pop-up of the resource is the menu.
    const std::vector<kv::framework::MenuItem>* items = &res->items;
    if (items->size() == 1 && items->front().popup) items = &items->front().children;
    QMenu menu(this);
    std::vector<std::pair<QAction*, QAction*>> mirrors;
    addMirroredItems(menu, *items, *router(), mirrors);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, &mirrors] {
        for (auto& [own, routed] : mirrors) {
            router()->updateAction(routed);
            own->setEnabled(routed->isEnabled());
            // A mark only where a command is on (a current tool), no empty boxes.
            own->setCheckable(routed->isChecked());
            own->setChecked(routed->isChecked());
        }
    });
    // Shown a little right of and below the click, as the pointer would hide it.
    kv::framework::UiSeam::popupMenu(menu, globalPos + QPoint(3, 3));
}
