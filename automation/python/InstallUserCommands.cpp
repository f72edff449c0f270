// The main frame's side of the user commands written in Python: their
// commands (10100 to 10999) and update handlers, "Edit Source..." on a user
// control's context menu, the user tool as the current map tool hearing the
// map's mouse and key events, and the runner of their events.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "app/AppStrings.h"
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "app/IUserScripts.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "automation/python/PythonUserScripts.h"
#include "automation/python/PythonUserTools.h"
#include "automation/python/ScriptEditor.h"
#include "automation/python/UserScriptRun.h"
#include "app/PlaceholderViews.h"
#include "document/CKestrava3View.h"
#include "engine/control/IMapCtrl.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;

namespace {

// The user command whose control the last toolbar context menu was opened on.
int& lastMenuUserCommand()
{
    static int id = 0;
    return id;
}

bool inUserRange(int id) { return id >= kFirstUserCommandId && id <= kLastUserCommandId; }

// The user command a toolbar widget shows (a tool button, an edit box or a combo box), or 0.
int userCommandOfWidget(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QToolBar*>(w)) return 0;
        const QVariant held = w->property(kUserControlIdProperty);
        if (held.isValid()) return held.toInt();
        if (auto* b = qobject_cast<QToolButton*>(w); b && b->defaultAction()) {
            const int id = CommandRouter::commandId(b->defaultAction());
            return inUserRange(id) ? id : 0;
        }
    }
    return 0;
}

// The first box of the kind (a combo or edit box) on the frame's bars that shows the command, or null.
template <class Box>
Box* firstBoxOf(CMainFrame& frame, int id)
{
    for (QToolBar* bar : frame.allToolBars())
        for (QAction* action : bar->actions())
            if (auto* control = qobject_cast<QWidgetAction*>(action); control && CommandRouter::commandId(action) == id)
                if (auto* box = qobject_cast<Box*>(bar->widgetForAction(control))) return box;
    return nullptr;
}

// The cursor the tool's class names (its attribute "cursor"): reading it
// runs the class, so it happens when the user picks the tool, after the
// trust a document's Python needs.
int askToolCursor(CKvCustTool& tool)
{
    UserScriptEvent ask;
    ask.query = QStringLiteral("getattr(btn, 'cursor', '')");
    const UserScriptOutcome outcome = userScripts().runUserScriptEvent(tool, ask);
    return outcome.ran && !outcome.failed ? UserToolCursorShape(outcome.answer) : -1;
}

void selectUserTool(CMainFrame& frame, CKvCustTool& tool, int id)
{
    // Chosen again, it stays as it is, cursor and all.
    if (mapViewSettings().currentToolId == id) return;
    // The page's or the map control's own tool lets go: the user tool hears
    // the events of the view that is shown, which shows its cursor.
    QWidget* cursorWindow = nullptr;
    QCursor viewCursor;
    if (frame.layoutShown()) {
        kv::app::LayoutViewPlaceholder* layout = frame.layoutView();
        if (layout) layout->setDrawingTool(nullptr);
        cursorWindow = layout;
    } else if (CKestrava3View* view = frame.mapViewWnd()) {
        view->SetCurrentMapTool(nullptr);
        if (auto control = view->mapControl()) {
            cursorWindow = control->widget();
            viewCursor = control->mouseIcon();
        }
    }
    mapViewSettings().currentToolId = id;
    CurrentUserTool() = &tool;
    tool.m_cursor = askToolCursor(tool);
    if (!cursorWindow) return;
    if (tool.m_cursor >= 0) cursorWindow->setCursor(QCursor(Qt::CursorShape(tool.m_cursor)));
    else if (cursorWindow == frame.layoutView()) cursorWindow->unsetCursor();
    else cursorWindow->setCursor(viewCursor);
}

void onUserCommand(CMainFrame& frame, int id)
{
    CKvCustBase* command = FindUserCommand(id);
    if (!command) return;
    if (auto* tool = dynamic_cast<CKvCustTool*>(command)) {
        selectUserTool(frame, *tool, id);
    } else if (dynamic_cast<CKvCustButton*>(command)) {
        UserScriptEvent click;
        click.call = QStringLiteral("onClick()");
        userScripts().runUserScriptEvent(*command, click);
    } else if (dynamic_cast<CKvCustCombo*>(command)) {
        // The command (a menu item or shortcut bound to it) is Enter in the
        // first combo box that shows it.
        if (QComboBox* combo = firstBoxOf<QComboBox>(frame, id)) UserComboEnter(combo, id);
    } else if (dynamic_cast<CKvCustEdit*>(command)) {
        // Likewise Enter in the first edit box that shows it.
        if (QLineEdit* edit = firstBoxOf<QLineEdit>(frame, id)) UserEditEnter(edit, id);
    }
}

void onUpdateUserCommand(kv::framework::CmdUI& ui)
{
    const CKvCustBase* command = FindUserCommand(ui.id());
    if (!command) return;
    ui.Enable(command->m_enabled);
    ui.SetCheck(command->isTool() ? mapViewSettings().currentToolId == ui.id() : command->m_checked);
}

void onEditButtonSource(CMainFrame& frame)
{
    const int id = lastMenuUserCommand();
    if (id < kFirstUserCommandId || id >= kLastUserCommandId) return;
    CKestrava3App* app = CKestrava3App::theApp();
    if (app && !app->CheckCustomizationPassword()) return;
    CKvCustBase* command = FindUserCommand(id);
    if (command) OpenScriptInEditor(*command, &frame);
}

// The context menu over a user control of the frame's bars gets "Edit
// Source..." first. It watches the program's context-menu events, as a
// control may sit in a bar's overflow or a floating bar.
class UserControlMenuFilter : public QObject {
public:
    explicit UserControlMenuFilter(CMainFrame& frame) : QObject(&frame), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != &frame_ && !qobject_cast<QToolBar*>(widget->window())) return false;
        const int id = userCommandOfWidget(widget);
        if (!id) return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        lastMenuUserCommand() = id;
        QMenu* menu = frame_.createPopupMenu();
        QAction* edit = new QAction(kv::app::LoadAppString(kv::ids::IDS_EDIT_SOURCE), menu);
        edit->setStatusTip(kv::app::LoadAppString(kv::ids::ID_EDIT_BUTTON_SOURCE));
        const CKvCustBase* command = FindUserCommand(id);
        edit->setEnabled(command && id < kLastUserCommandId);
        CMainFrame* frame = &frame_;
        QObject::connect(edit, &QAction::triggered, frame, [frame] {
            if (QAction* a = frame->router()->action(kv::ids::ID_EDIT_BUTTON_SOURCE)) a->trigger();
        });
        menu->insertAction(menu->actions().value(0), edit);
        menu->insertSeparator(menu->actions().value(1));
        kv::framework::UiSeam::popupMenu(*menu, menuEvent->globalPos());
        delete menu;
        return true;
    }

private:
    CMainFrame& frame_;
};

// The runner of the user controls' and tools' events.
PythonUserScripts& pythonUserScripts()
{
    static PythonUserScripts scripts;
    return scripts;
}

// The user tools the map view and the page layout hand their events to.
PythonUserTools& pythonUserTools()
{
    static PythonUserTools tools;
    return tools;
}

void installUserCommands(CMainFrame& frame)
{
    CMainFrame* f = &frame;
    pythonUserScripts().setFrame(f);
    frame.onCommandRange(kFirstUserCommandId, kLastUserCommandId, [f](int id) { onUserCommand(*f, id); });
    frame.onUpdateRange(kFirstUserCommandId, kLastUserCommandId, &onUpdateUserCommand);
    frame.onCommand(kv::ids::ID_EDIT_BUTTON_SOURCE, [f] { onEditButtonSource(*f); });
    qApp->installEventFilter(new UserControlMenuFilter(frame));
    pythonUserTools().setFrame(f);
}

const bool userCommandsRegistered = [] {
    userToolEventsSlot().install(pythonUserTools());
    userScriptsSlot().install(pythonUserScripts());
    QObject::connect(&framePanes(), &FramePanes::created, &installUserCommands);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, [](CMainFrame&) {
        CurrentUserTool() = nullptr;
        pythonUserScripts().setFrame(nullptr);
        pythonUserTools().setFrame(nullptr);
    });
    return true;
}();

}  // namespace
