/*
 * Holds extension buttons in a tool bar, finds them by command id, and lets go of the extension's
 * items at the end. The destructor unbinds combo and edit buttons before it releases the command
 * bar's items.
 */
#include "app/CExtToolBar.h"

#include <QToolButton>

#include "app/ExtToolbarButtons.h"
#include "app/ExtensionCalls.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"

using kv::com::ComPtr;
using kv::framework::CommandRouter;

CExtToolBar::CExtToolBar(int id, const QString& name, QWidget* parent) : QToolBar(name, parent), id_(id)
{
    setObjectName(QStringLiteral("toolbar%1").arg(id));
    kv::framework::setControlId(this, id);
    setContentsMargins(1, 1, 1, 1);
}

CExtToolBar::~CExtToolBar()
{
    for (QAction* a : actions()) {
        if (auto* combo = qobject_cast<CExtToolbarComboBoxButton*>(a)) combo->unbind();
        if (auto* edit = qobject_cast<CExtToolbarEditBoxButton*>(a)) edit->unbind();
    }
    if (barItem_) {
        ComPtr<IToolbarItem> item = std::move(barItem_);
        kv::app::CallExtension([&] { ReleaseCommandBarItems(item.query<ICommandBar>().get()); });
    }
}

void CExtToolBar::insertButton(QAction* button)
{
    // A button without a parent becomes the bar's own and is deleted with it; one that has a
    // parent keeps it.
    if (!button->parent()) button->setParent(this);
    addAction(button);
    if (button->menu())
        if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
}

QAction* CExtToolBar::FindButtonByCommand(int id) const
{
    for (QAction* a : actions()) {
        // Separators are passed over even if their id matches. Menus are searched in place, so the
        // first match in bar order wins.
        if (!a->isSeparator() && CommandRouter::commandId(a) == id) return a;
        if (auto* menu = qobject_cast<CExtToolBarMenuButton*>(a))
            if (QAction* found = menu->FindSubButtonByCommand(id)) return found;
    }
    return nullptr;
}

// Works depth first: a nested bar detaches its items and then itself in the recursive call, so the
// loop detaches only plain items. A null bar is ignored.
void ReleaseCommandBarItems(ICommandBar* bar)
{
    if (!bar) return;
    const int32_t count = bar->commandCount();
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IKvCommand> item = bar->command(i);
        if (!item) continue;
        if (auto nested = item.query<ICommandBar>())
            ReleaseCommandBarItems(nested.get());
        else if (auto toolbarItem = item.query<IToolbarItem>())
            toolbarItem->detach();
    }
    if (auto self = ComPtr<ICommandBar>(bar).query<IToolbarItem>()) self->detach();
}
