/*
 * Links QActions to command ids and passes each command along a chain of targets until one handles
 * it. The id is kept as a property on the action, so actions made elsewhere can take part through
 * setCommandId. States are pulled from the same chain: for a menu just before it shows, and for
 * watched widgets on a timer. Menus can also grow a list of entries, which use consecutive ids
 * from the first action's.
 */
#include "platform/framework/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandTarget.h"

namespace kv::framework {

namespace {
const char* const kIdProperty = "kvCommandId";
// An action shown as a later entry of a menu list, and the own text of a
// list's first action.
const char* const kListEntry = "kvMenuListEntry";
const char* const kPlaceholderText = "kvMenuListText";
}

CommandRouter::CommandRouter(QObject* parent) : QObject(parent)
{
    idle_.setInterval(250);
    connect(&idle_, &QTimer::timeout, this, &CommandRouter::updateWatched);
}

std::vector<CommandTarget*> CommandRouter::chain() const
{
    // The chain is asked for anew at each use, so it follows changes such as another active
    // window; null links are skipped.
    std::vector<CommandTarget*> out;
    if (chain_) {
        for (CommandTarget* t : chain_())
            if (t) out.push_back(t);
    }
    return out;
}

int CommandRouter::commandId(const QAction* action)
{
    if (!action) return 0;
    const QVariant v = action->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

bool CommandRouter::isMenuListEntry(const QAction* action)
{
    return action && action->property(kListEntry).toBool();
}

void CommandRouter::setCommandId(QAction* action, int id)
{
    if (action) action->setProperty(kIdProperty, id);
}

QAction* CommandRouter::findAction(int id) const
{
    return actions_.value(id, nullptr);
}

// Returns the one action for this id, made at the first request and owned by the router. An id
// that was already asked for gives the same object, so menus and toolbars share its state.
QAction* CommandRouter::action(int id)
{
    if (QAction* a = actions_.value(id, nullptr)) return a;
    auto* a = new QAction(this);
    a->setProperty(kIdProperty, id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { execute(id); });
    actions_.insert(id, a);
    return a;
}

bool CommandRouter::execute(int id)
{
    bool handled = false;
    for (CommandTarget* t : chain()) {
        if (t->OnCmdMsg(id)) {
            handled = true;
            break;
        }
    }
    // Emitted for unhandled commands too, with handled false.
    Q_EMIT commandRouted(id, handled);
    return handled;
}

void CommandRouter::updateAction(QAction* a) { applyUpdate(a); }

std::optional<QStringList> CommandRouter::applyUpdate(QAction* a)
{
    const int id = commandId(a);
    // Actions without an id and those that open a submenu keep the state they have.
    if (id == 0 || a->menu()) return std::nullopt;
    CmdUI ui(id);
    bool updated = false;
    bool hasHandler = false;
    for (CommandTarget* t : chain()) {
        if (t->OnUpdateCmdUI(ui)) {
            updated = true;
            break;
        }
        // A target that handles the command but has no say on its state ends the search, just as
        // it would end the routing in execute; targets behind it are not asked.
        if (t->HasHandler(id)) {
            hasHandler = true;
            break;
        }
    }
    if (!updated) {
        // Without an update handler, a command is enabled exactly when some target in the chain
        // would handle it.
        a->setEnabled(hasHandler);
        return std::nullopt;
    }
    a->setEnabled(ui.enabled().value_or(true));
    if (ui.checked()) {
        // An action that is not checkable ignores setChecked, so this comes first.
        a->setCheckable(true);
        a->setChecked(*ui.checked());
    }
    if (ui.text() && a->text() != *ui.text()) a->setText(*ui.text());
    return ui.menuList();
}

void CommandRouter::updateActions(const QList<QAction*>& list)
{
    for (QAction* a : list) updateAction(a);
}

void CommandRouter::attachMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
}

// Entries are taken out but not deleted, as the router owns them and shows them again. The second
// loop runs over a copy of the list, so entries inserted meanwhile are not themselves updated.
void CommandRouter::updateMenu(QMenu* menu)
{
    // The entries shown last time go; the first of each list brings them back.
    for (QAction* a : menu->actions())
        if (a->property(kListEntry).toBool()) menu->removeAction(a);
    for (QAction* a : menu->actions())
        if (const std::optional<QStringList> list = applyUpdate(a)) showMenuList(menu, a, *list);
}

void CommandRouter::showMenuList(QMenu* menu, QAction* first, const QStringList& entries)
{
    // The menu resource's text stands in while the list is empty.
    if (!first->property(kPlaceholderText).isValid()) first->setProperty(kPlaceholderText, first->text());
    if (entries.isEmpty()) {
        first->setText(first->property(kPlaceholderText).toString());
        first->setEnabled(false);
        return;
    }
    first->setText(entries.front());
    first->setEnabled(true);
    const QList<QAction*> shown = menu->actions();
    // When the first action is the menu's last, this is null and insertAction appends.
    QAction* before = shown.value(shown.indexOf(first) + 1, nullptr);
    const int id = commandId(first);
    for (qsizetype i = 1; i < entries.size(); ++i) {
        // For a first id of 100 and three texts, the entries get 101 and 102, and each one
        // triggers its own id. The ids after the first must therefore be kept free for the list.
        QAction* entry = action(id + int(i));
        entry->setText(entries[i]);
        entry->setEnabled(true);
        entry->setProperty(kListEntry, true);
        menu->insertAction(before, entry);
    }
}

void CommandRouter::watchWidget(QWidget* widget) { watchWidget(widget, widget); }

void CommandRouter::watchWidget(QWidget* shown, QWidget* actionsOf)
{
    watched_.push_back({shown, actionsOf});
    // An interval of 0 means no timer; the widgets are still recorded, and setIdleInterval can
    // start it later.
    if (!idle_.isActive() && idle_.interval() > 0) idle_.start();
}

void CommandRouter::updateWatched()
{
    for (const auto& w : watched_) {
        // Hidden widgets are passed over, which saves asking the chain for states nobody sees.
        if (w.shown && w.actionsOf && w.shown->isVisible()) updateActions(w.actionsOf->actions());
    }
}

void CommandRouter::setIdleInterval(int ms)
{
    idle_.stop();
    idle_.setInterval(ms);
    if (ms > 0 && !watched_.empty()) idle_.start();
}

}  // namespace kv::framework
