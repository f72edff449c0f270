#pragma once
// The toolbar controls of user commands: a user button or map-tool button (the
// command's action with the picture of its template command), an edit box
// (80 pixels wide) or a drop-down combo box (120 pixels wide). A combo box
// runs the Python events of its command (UserCommands.h): onSelChange,
// onEditChange with the typed text, onEnter and onFocus, and takes the items,
// editability and enabled state the class leaves. An edit box runs
// onEditChange, onEnter (with its text) and onFocus.
#include <QString>
#include <QWidgetAction>

class QAction;
namespace kv::framework {
class CommandRouter;
}

enum class UserControlKind { Button = 0, Tool = 1, Edit = 2, Combo = 3 };

// The property of a user edit or combo box widget that holds its command id.
inline constexpr const char* kUserControlIdProperty = "kvUserCommandId";

class QComboBox;
// The combo box's events, as the widget's signals call them: they run the
// command's Python with the combo's state and apply the state it returns.
void UserComboSelChange(QComboBox* combo, int id);
void UserComboEditChange(QComboBox* combo, int id, const QString& text);
void UserComboEnter(QComboBox* combo, int id);
// Focus gained (true) or lost: onFocus(True/False), once per change.
void UserComboFocus(QComboBox* combo, int id, bool focused);

class QLineEdit;
// The edit box's events: onEditChange and onEnter with the box's text,
// handed to Python as a value; onFocus(True/False).
void UserEditChange(QLineEdit* edit, int id, const QString& text);
void UserEditEnter(QLineEdit* edit, int id);
void UserEditFocus(QLineEdit* edit, int id, bool focused);

// The command that stands for a kind in the Customize dialog ("Add a new
// button. (Normal Button)" ...), and the kind of such a command (-1 for others).
int UserControlTemplateCommand(UserControlKind kind);
int UserControlKindOfTemplate(int command);

// The action that shows user command `id` of the kind on a toolbar. Buttons
// and tools share the command's one action; each edit or combo box is its own.
QAction* MakeUserControl(UserControlKind kind, int id, const QString& text, kv::framework::CommandRouter& router);
// The kind of a toolbar action that shows a user command, or -1.
int UserControlKindOf(const QAction* action);

// An edit box or combo box on a toolbar, following its command's state.
class UserControlAction : public QWidgetAction {
    Q_OBJECT
public:
    UserControlAction(UserControlKind kind, int id, QObject* parent);
    UserControlKind kind() const { return kind_; }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    UserControlKind kind_;
};
