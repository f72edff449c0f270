#include "app/UserControls.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

namespace {
const char* const kKindProperty = "kvUserControlKind";
}

int UserControlTemplateCommand(UserControlKind kind)
{
    switch (kind) {
    case UserControlKind::Button: return ID_CUSTOMIZE_NEW_BUTTON;
    case UserControlKind::Tool: return ID_CUSTOMIZE_NEW_TOOL_BUTTON;
    case UserControlKind::Edit: return ID_CUSTOMIZE_NEW_EDIT_BOX;
    case UserControlKind::Combo: return ID_CUSTOMIZE_NEW_COMBO_BOX;
    }
    return 0;
}

int UserControlKindOfTemplate(int command)
{
    for (int k = 0; k < 4; ++k)
        if (UserControlTemplateCommand(UserControlKind(k)) == command) return k;
    return -1;
}

QAction* MakeUserControl(UserControlKind kind, int id, const QString& text, CommandRouter& router)
{
    QAction* action = nullptr;
    if (kind == UserControlKind::Edit || kind == UserControlKind::Combo) {
        action = new UserControlAction(kind, id, &router);
    } else {
        action = router.action(id);
        // The picture of the kind's template command until the user draws one.
        action->setIcon(router.action(UserControlTemplateCommand(kind))->icon());
        action->setCheckable(kind == UserControlKind::Tool);
    }
    action->setText(text);
    action->setToolTip(text);
    action->setProperty(kKindProperty, int(kind));
    return action;
}

int UserControlKindOf(const QAction* action)
{
    const QVariant v = action ? action->property(kKindProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

UserControlAction::UserControlAction(UserControlKind kind, int id, QObject* parent)
    : QWidgetAction(parent), kind_(kind)
{
    CommandRouter::setCommandId(this, id);
}

QWidget* UserControlAction::createWidget(QWidget* parent)
{
    QWidget* w = nullptr;
    if (kind_ == UserControlKind::Edit) {
        w = new QLineEdit(parent);
        w->setFixedWidth(80);
    } else {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setFixedWidth(120);
        w = combo;
    }
    w->setEnabled(isEnabled());
    w->setToolTip(toolTip());
    connect(this, &QAction::enabledChanged, w, &QWidget::setEnabled);
    return w;
}
