/*
 * Keeps extension commands under the ids their menu items and buttons carry, and fills menus from
 * command bars. A plain item is added to the list first, and its id then names the router's action
 * that goes into the menu. The list holds a reference to each command until clear or
 * forgetCommands.
 */
#include "app/ExtensionMenuButton.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

#include "platform/framework/CommandRouter.h"

using kv::com::ComPtr;

// The range holds 1744 ids; once 12999 is given out, nextId_ is 13000 and further calls return 0.
int ExtensionCommandList::add(ComPtr<IKvCommand> command)
{
    if (nextId_ > kLastId) return 0;
    const int id = nextId_++;
    indexOfId_[id] = commands_.size();
    commands_.push_back(std::move(command));
    return id;
}

ComPtr<IKvCommand> ExtensionCommandList::command(int id) const
{
    const auto it = indexOfId_.find(id);
    return it == indexOfId_.end() ? ComPtr<IKvCommand>() : commands_[it->second];
}

void ExtensionCommandList::clear()
{
    forgetCommands();
    nextId_ = kFirstId;
}

// nextId_ stays, so ids and positions drift apart: after three commands and this call the next one
// has id 11259 at index 0, which is why indexOfId_ is needed.
void ExtensionCommandList::forgetCommands()
{
    // Swapped out, so the storage goes too.
    std::vector<ComPtr<IKvCommand>>().swap(commands_);
    std::unordered_map<int, size_t>().swap(indexOfId_);
}

void FillExtensionMenuButton(ICommandBar* bar, QMenu* menuButton, IUnknown* hook, ExtensionCommandList& commands,
                             kv::framework::CommandRouter& router, const ExtensionIconSource& icons)
{
    if (!bar || !menuButton) return;
    const int32_t count = bar->commandCount();
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IKvCommand> item = bar->command(i);
        if (!item) {
            menuButton->addSeparator();
            continue;
        }
        if (hook)
            if (auto toolbarItem = item.query<IToolbarItem>()) toolbarItem->attach(hook);
        const QIcon icon = icons ? icons(*item) : QIcon();
        const QString caption = QString::fromStdString(item->caption());
        if (auto nested = item.query<ICommandBar>()) {
            QMenu* sub = menuButton->addMenu(icon, caption);
            sub->menuAction()->setProperty("kvCommandId", -1);
            // The nested bar takes no id itself; its items draw theirs from the same list.
            FillExtensionMenuButton(nested.get(), sub, hook, commands, router, icons);
            continue;
        }
        const QString tip = QString::fromStdString(item->tooltip());
        const int id = commands.add(item);
        if (id == 0) {
            qWarning().noquote() << "No command id left for the extension command" << caption;
            continue;
        }
        QAction* action = router.action(id);
        action->setText(caption);
        action->setIcon(icon);
        action->setToolTip(tip);
        menuButton->addAction(action);
    }
}
