#include "app/UserControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include "app/UserCommands.h"

#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

namespace {
const char* const kKindProperty = "kvUserControlKind";
// The text the combo box's last edit-change event saw.
const char* const kLastTextProperty = "kvUserComboLastText";

// Runs a combo box event with its current state and takes back what the class left.
void runComboEvent(QComboBox* combo, int id, const QString& call, std::map<std::string, QString> values = {})
{
    auto* command = dynamic_cast<CKvCustCombo*>(FindUserCommand(id));
    if (!command || !combo) return;
    UserScriptEvent event;
    event.call = call;
    event.values = std::move(values);
    event.comboState = true;
    for (int i = 0; i < combo->count(); ++i) event.items << combo->itemText(i);
    event.enabled = combo->isEnabled();
    event.editable = combo->lineEdit() && !combo->lineEdit()->isReadOnly();
    const QPointer<QComboBox> guard(combo);
    const UserScriptOutcome outcome = RunUserScriptEvent(*command, event);
    if (!outcome.hasState || !guard) return;
    const int selected = combo->currentIndex();
    // What the user is typing stays, caret and all.
    const QString text = combo->currentText();
    const int caret = combo->lineEdit() ? combo->lineEdit()->cursorPosition() : 0;
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(outcome.items);
    if (selected >= 0 && selected < combo->count()) combo->setCurrentIndex(selected);
    combo->setEditText(text);
    if (combo->lineEdit()) combo->lineEdit()->setCursorPosition(caret);
    if (combo->lineEdit()) combo->lineEdit()->setReadOnly(!outcome.editable);
    command->m_enabled = outcome.enabled;
    combo->setEnabled(outcome.enabled);
}

}  // namespace

void UserComboSelChange(QComboBox* combo, int id)
{
    runComboEvent(combo, id, QStringLiteral("onSelChange(%1)").arg(combo->currentIndex()));
}

void UserComboEditChange(QComboBox* combo, int id, const QString& text)
{
    // Typing in a read-only box runs nothing; the text goes to Python as a value.
    if (!combo->lineEdit() || combo->lineEdit()->isReadOnly()) return;
    if (combo->property(kLastTextProperty).toString() == text) return;
    combo->setProperty(kLastTextProperty, text);
    runComboEvent(combo, id, QStringLiteral("onEditChange(_kv_text)"), {{"_kv_text", text}});
}

void UserComboEnter(QComboBox* combo, int id)
{
    if (!combo->lineEdit() || combo->lineEdit()->isReadOnly()) return;
    runComboEvent(combo, id, QStringLiteral("onEnter()"));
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
        combo->setInsertPolicy(QComboBox::NoInsert);
        const int id = kv::framework::CommandRouter::commandId(this);
        // A new command shows the items of its class template.
        const CKvCustBase* command = FindUserCommand(id);
        if (!command || command->m_scriptPath.isEmpty()) combo->addItems({QStringLiteral("item1"), QStringLiteral("item2")});
        combo->setEditText(QString());
        connect(combo, qOverload<int>(&QComboBox::activated), combo, [combo, id] { UserComboSelChange(combo, id); });
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                [combo, id](const QString& text) { UserComboEditChange(combo, id, text); });
        connect(combo->lineEdit(), &QLineEdit::returnPressed, combo, [combo, id] { UserComboEnter(combo, id); });
        w = combo;
    }
    w->setProperty(kUserControlIdProperty, kv::framework::CommandRouter::commandId(this));
    w->setEnabled(isEnabled());
    w->setToolTip(toolTip());
    connect(this, &QAction::enabledChanged, w, &QWidget::setEnabled);
    return w;
}
