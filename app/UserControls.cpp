#include "app/UserControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <functional>

#include "app/IUserScripts.h"
#include "app/UserCommands.h"

#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

namespace {
const char* const kKindProperty = "kvUserControlKind";
// The text the box's last edit-change event saw.
const char* const kLastTextProperty = "kvUserComboLastText";
// Whether the box's last focus event was onFocus(True).
const char* const kFocusedProperty = "kvUserControlFocused";

// Hears a user box and its edit field gain and lose the keyboard focus.
// Focus that moves between the box and its own edit field, or to the box's
// drop-down list, is no change.
class UserFocusWatch : public QObject {
public:
    UserFocusWatch(QWidget* box, std::function<void(bool)> changed) : QObject(box), box_(box), changed_(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            changed_(true);
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* now = QApplication::focusWidget();
            if (reason != Qt::PopupFocusReason && !(now && (now == box_ || box_->isAncestorOf(now)))) changed_(false);
        }
        return false;
    }

private:
    QWidget* box_;
    std::function<void(bool)> changed_;
};

void watchFocus(QWidget* box, QWidget* field, std::function<void(bool)> changed)
{
    auto* watch = new UserFocusWatch(box, std::move(changed));
    box->installEventFilter(watch);
    if (field && field != box) field->installEventFilter(watch);
}

// Whether a focus change is news for the box (and notes it).
bool focusChanged(QWidget* box, bool focused)
{
    if (box->property(kFocusedProperty).toBool() == focused) return false;
    box->setProperty(kFocusedProperty, focused);
    return true;
}

const QString kFocusCall[2] = {QStringLiteral("onFocus(False)"), QStringLiteral("onFocus(True)")};

// Runs an event of an edit box's class.
void runEditEvent(int id, const QString& call, bool userAsked, std::map<std::string, QString> values = {})
{
    auto* command = dynamic_cast<CKvCustEdit*>(FindUserCommand(id));
    if (!command) return;
    UserScriptEvent event;
    event.call = call;
    event.values = std::move(values);
    event.userAsked = userAsked;
    userScripts().runUserScriptEvent(*command, event);
}

// Runs a combo box event with its current state and takes back what the class left.
void runComboEvent(QComboBox* combo, int id, const QString& call, std::map<std::string, QString> values = {},
                   bool userAsked = true)
{
    auto* command = dynamic_cast<CKvCustCombo*>(FindUserCommand(id));
    if (!command || !combo) return;
    UserScriptEvent event;
    event.call = call;
    event.values = std::move(values);
    event.comboState = true;
    event.userAsked = userAsked;
    for (int i = 0; i < combo->count(); ++i) event.items << combo->itemText(i);
    event.enabled = combo->isEnabled();
    event.editable = combo->lineEdit() && !combo->lineEdit()->isReadOnly();
    const QPointer<QComboBox> guard(combo);
    const UserScriptOutcome outcome = userScripts().runUserScriptEvent(*command, event);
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
    // Typing does not ask again about a document script the user refused:
    // the question would come back at every key.
    runComboEvent(combo, id, QStringLiteral("onEditChange(_kv_text)"), {{"_kv_text", text}}, false);
}

void UserComboEnter(QComboBox* combo, int id)
{
    if (!combo->lineEdit() || combo->lineEdit()->isReadOnly()) return;
    runComboEvent(combo, id, QStringLiteral("onEnter()"));
}

void UserComboFocus(QComboBox* combo, int id, bool focused)
{
    // The focus moving by itself asks no question about a refused document script.
    if (focusChanged(combo, focused)) runComboEvent(combo, id, kFocusCall[focused], {}, false);
}

void UserEditChange(QLineEdit* edit, int id, const QString& text)
{
    if (edit->isReadOnly() || edit->property(kLastTextProperty).toString() == text) return;
    edit->setProperty(kLastTextProperty, text);
    runEditEvent(id, QStringLiteral("onEditChange(_kv_text)"), false, {{"_kv_text", text}});
}

void UserEditEnter(QLineEdit* edit, int id)
{
    runEditEvent(id, QStringLiteral("onEnter(_kv_text)"), true, {{"_kv_text", edit->text()}});
}

void UserEditFocus(QLineEdit* edit, int id, bool focused)
{
    if (focusChanged(edit, focused)) runEditEvent(id, kFocusCall[focused], false);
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
    const int id = kv::framework::CommandRouter::commandId(this);
    if (kind_ == UserControlKind::Edit) {
        auto* edit = new QLineEdit(parent);
        edit->setFixedWidth(80);
        connect(edit, &QLineEdit::textEdited, edit, [edit, id](const QString& text) { UserEditChange(edit, id, text); });
        connect(edit, &QLineEdit::returnPressed, edit, [edit, id] { UserEditEnter(edit, id); });
        watchFocus(edit, nullptr, [edit, id](bool focused) { UserEditFocus(edit, id, focused); });
        w = edit;
    } else {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setFixedWidth(120);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // A new command shows the items of its class template.
        const CKvCustBase* command = FindUserCommand(id);
        if (!command || command->m_scriptPath.isEmpty()) combo->addItems({QStringLiteral("item1"), QStringLiteral("item2")});
        combo->setEditText(QString());
        connect(combo, qOverload<int>(&QComboBox::activated), combo, [combo, id] { UserComboSelChange(combo, id); });
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                [combo, id](const QString& text) { UserComboEditChange(combo, id, text); });
        connect(combo->lineEdit(), &QLineEdit::returnPressed, combo, [combo, id] { UserComboEnter(combo, id); });
        watchFocus(combo, combo->lineEdit(), [combo, id](bool focused) { UserComboFocus(combo, id, focused); });
        w = combo;
    }
    w->setProperty(kUserControlIdProperty, id);
    w->setEnabled(isEnabled());
    w->setToolTip(toolTip());
    connect(this, &QAction::enabledChanged, w, &QWidget::setEnabled);
    return w;
}
