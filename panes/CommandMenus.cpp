/*
 * Turns a menu resource into a live QMenu and finishes it for display. AddCommandItems builds the
 * actions and stores each command id as the action's data, which ShowStatusTips later reads to
 * find its texts. The greying pass relies on the enabled flags set while building, so both it and
 * the tips come after the items are added.
 */
#include "panes/CommandMenus.h"

#include <QCoreApplication>
#include <QMenu>
#include <QStatusTipEvent>

#include "platform/framework/UiResources.h"

namespace kv::panes {

void AddCommandItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items, QObject* context,
                     const std::function<bool(int id)>& enabled, const std::function<void(int id)>& run,
                     const std::function<bool(int id)>& checked)
{
    for (const kv::framework::MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.popup) {
            AddCommandItems(menu->addMenu(item.text), item.children, context, enabled, run, checked);
        } else {
            QAction* a = menu->addAction(item.text);
            a->setData(item.id);
            // The state is asked once, while building, so a menu kept for later would show old
            // states.
            a->setEnabled(enabled(item.id));
            if (checked && checked(item.id)) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            const int id = item.id;
            // The callback and id are captured by value, since the action outlives this call; the
            // connection ends with the context object.
            QObject::connect(a, &QAction::triggered, context, [run, id] { run(id); });
        }
    }
}

bool greySubMenusWithoutCommands(QMenu* menu)
{
    bool any = false;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) {
            // The recursion runs before the result is combined, so a later sub-menu is still
            // greyed correctly when a command was already found.
            const bool runs = greySubMenusWithoutCommands(sub);
            a->setEnabled(runs);
            any = any || runs;
        } else {
            any = any || a->isEnabled();
        }
    }
    return any;
}

void ShowStatusTips(QMenu* menu, QWidget* window, const std::function<QString(int id)>& text)
{
    if (!menu || !window) return;
    // A pop-up is a window of its own, which a status tip does not leave by itself.
    QObject::connect(menu, &QMenu::hovered, window, [window](QAction* a) { a->showStatusText(window); });
    QObject::connect(menu, &QMenu::aboutToHide, window, [window] {
        QStatusTipEvent none{QString()};
        QCoreApplication::sendEvent(window, &none);
    });
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) ShowStatusTips(sub, window, text);
        else if (const int id = a->data().toInt())
            a->setStatusTip(text(id));
    }
}

}  // namespace kv::panes
