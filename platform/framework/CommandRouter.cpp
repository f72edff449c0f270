#include "platform/framework/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandTarget.h"

namespace kv::framework {

namespace {
const char* const kIdProperty = "kvCommandId";
}

CommandRouter::CommandRouter(QObject* parent) : QObject(parent)
{
    idle_.setInterval(250);
    connect(&idle_, &QTimer::timeout, this, &CommandRouter::updateWatched);
}

std::vector<CommandTarget*> CommandRouter::chain() const
{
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

void CommandRouter::setCommandId(QAction* action, int id)
{
    if (action) action->setProperty(kIdProperty, id);
}

QAction* CommandRouter::findAction(int id) const
{
    return actions_.value(id, nullptr);
}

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
    Q_EMIT commandRouted(id, handled);
    return handled;
}

void CommandRouter::updateAction(QAction* a)
{
    const int id = commandId(a);
    if (id == 0 || a->menu()) return;
    CmdUI ui(id);
    bool updated = false;
    bool hasHandler = false;
    for (CommandTarget* t : chain()) {
        if (t->OnUpdateCmdUI(ui)) {
            updated = true;
            break;
        }
        if (t->HasHandler(id)) {
            hasHandler = true;
            break;
        }
    }
    if (!updated) {
        a->setEnabled(hasHandler);
        return;
    }
    a->setEnabled(ui.enabled().value_or(true));
    if (ui.checked()) {
        a->setCheckable(true);
        a->setChecked(*ui.checked());
    }
    if (ui.text() && a->text() != *ui.text()) a->setText(*ui.text());
}

void CommandRouter::updateActions(const QList<QAction*>& list)
{
    for (QAction* a : list) updateAction(a);
}

void CommandRouter::attachMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateActions(menu->actions()); });
}

void CommandRouter::watchWidget(QWidget* widget)
{
    watched_.emplace_back(widget);
    if (!idle_.isActive() && idle_.interval() > 0) idle_.start();
}

void CommandRouter::updateWatched()
{
    for (const auto& w : watched_) {
        if (w && w->isVisible()) updateActions(w->actions());
    }
}

void CommandRouter::setIdleInterval(int ms)
{
    idle_.stop();
    idle_.setInterval(ms);
    if (ms > 0 && !watched_.empty()) idle_.start();
}

}  // namespace kv::framework
