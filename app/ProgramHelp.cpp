/*
 * Finds help by number and shows it in one of two places: a small window for a single page, or the
 * full help window for topics. The click mode traces a mouse press to a command or a window and
 * hands it to WinHelp or WindowHelp; dialogs come in through ShowControlHelp, which falls back to
 * ShowDialogHelp. What has no page file is looked up in the contents held by the help window, so
 * that window may be made without being shown.
 */
#include "app/ProgramHelp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>

#include "app/AppStrings.h"
#include "app/CTipWnd.h"
#include "app/HelpWindow.h"
#include "app/ProgramFolder.h"
#include "document/CustomSettings.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/UiSeam.h"

using kv::framework::UiSeam;

namespace {

// The framework's help identifiers: commands from 0x10000, windows from 0x50000.
constexpr int kCommandHelpBase = 0x10000;
constexpr int kWindowHelpBase = 0x50000;

bool leftShiftAndControlDown()
{
    // Asks for the keys held at this moment, not those recorded with the last event handled.
    const Qt::KeyboardModifiers m = QApplication::queryKeyboardModifiers();
    return (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
}

// Waits for the click that names what the user wants help on.
class WhatsThisMode : public QObject {
public:
    // As a child of the help object the mode cannot outlive it. Override cursors form a stack, so
    // the one pushed here must be popped exactly once, which the destructor does.
    explicit WhatsThisMode(ProgramHelp* help) : QObject(help), help_(help)
    {
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        qApp->installEventFilter(this);
    }
    ~WhatsThisMode() override
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

    // Sees the events of the whole application. Returning true keeps an event from its receiver,
    // so the clicked button or menu item does not run its command; false lets it through.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Null for receivers that are not widgets; their mouse events pass, and only those
        // reaching a widget are handled.
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            finish();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && swallowRelease_ && w) return true;
        if (e->type() != QEvent::MouseButtonPress || !w) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        // The menu bar opens its menus; their items are chosen below.
        if (qobject_cast<QMenuBar*>(w)) return false;
        int command = 0;
        QWidget* window = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            QAction* a = menu->actionAt(me->position().toPoint());
            // An item that opens a submenu must still do so, or the items inside it could not be
            // chosen.
            if (!a || a->menu()) return false;
            command = kv::framework::CommandRouter::commandId(a);
            // Closes the clicked menu and the menus it was opened from, stopping at the first
            // parent that is not a menu.
            for (QWidget* m = menu; qobject_cast<QMenu*>(m); m = m->parentWidget()) m->hide();
        } else if (auto* button = qobject_cast<QToolButton*>(w); button && button->defaultAction()) {
            command = kv::framework::CommandRouter::commandId(button->defaultAction());
        } else {
            window = w;
        }
        swallowRelease_ = true;
        const QPoint at = me->globalPosition().toPoint();
        // finish() schedules this object for deletion and the help call may run a message box, so
        // the pointer is copied to a local first.
        ProgramHelp* help = help_;
        finish();
        // A menu item without a command number leaves both unset: the click is used up and the
        // mode ends without help.
        if (command > 0) help->WinHelp(kCommandHelpBase + command, at);
        else if (window) help->WindowHelp(window, at);
        return true;
    }

private:
    void finish()
    {
        // The release of this click still comes: swallow it after the mode ends.
        if (swallowRelease_) {
            auto* guard = new ReleaseGuard;
            qApp->installEventFilter(guard);
        }
        help_->EndContextHelpMode();
    }
    // Swallows one mouse release, then removes and deletes itself. It is separate from the mode,
    // which may be gone before the button comes up.
    struct ReleaseGuard : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::MouseButtonRelease) return false;
            deleteLater();
            qApp->removeEventFilter(this);
            return true;
        }
    };
    ProgramHelp* help_;
    bool swallowRelease_ = false;
};

}  // namespace

ProgramHelp::ProgramHelp(kv::framework::FrameWnd& window, const CustomSettings& settings)
    : window_(window), settings_(settings)
{
}

QString ProgramHelp::helpFolder() const
{
    return HelpFolder(kv::app::programFolder(), settings_.language);
}

HelpWindow* ProgramHelp::helpWindow()
{
    // The QPointer is null before first use and again after the window was destroyed, so a new one
    // is made in both cases.
    if (!helpWindow_) helpWindow_ = new HelpWindow(helpFolder(), &window_);
    return helpWindow_;
}

CTipWnd* ProgramHelp::contextHelpWindow()
{
    if (!tipWnd_) {
        tipWnd_ = new CTipWnd(&window_);
        // Lets the small window open a page in the full help window without knowing about it.
        tipWnd_->openTopic = [this](const QString& page) { ShowHelpTopics(page); };
    }
    return tipWnd_;
}

void ProgramHelp::ShowHelpTopics(const QString& page)
{
    HelpWindow* w = helpWindow();
    // A contents file that failed to load does not stop the window: the user is told and it is
    // still shown.
    if (!w->loadError().isEmpty())
        UiSeam::messageBox(w->loadError(), {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, &window_);
    if (!page.isEmpty()) w->showPage(page);
    w->show();
    w->raise();
    w->activateWindow();
}

void ProgramHelp::StartContextHelpMode()
{
    if (!whatsThis_) whatsThis_ = new WhatsThisMode(this);
}

void ProgramHelp::EndContextHelpMode()
{
    // Deleted later because the call can come from the mode's own event filter, which is still
    // running. The pointer is cleared at once, so contextHelpMode() is already false.
    if (whatsThis_) whatsThis_->deleteLater();
    whatsThis_ = nullptr;
}

bool ProgramHelp::WinHelp(int helpId, QPoint at)
{
    if (leftShiftAndControlDown()) {
        UiSeam::messageBox(QString::number(helpId), {}, kv::framework::MB_OK, &window_);
        return false;
    }
    const QString folder = helpFolder();
    // The file name is the decimal number: command 100 gives 65536 + 100, so "65636.htm".
    const QString page = folder + QString::number(helpId) + QStringLiteral(".htm");
    if (QFileInfo::exists(page)) {
        contextHelpWindow()->ShowTip(nullptr, page, at);
        return true;
    }
    // Only 0x10000 to 0x1FFFF are commands; a window's number without a page ends here with false.
    if (helpId < kCommandHelpBase || helpId >= kCommandHelpBase + 0x10000) return false;
    // A command without a page of its own: its name and prompt, and the topic that explains it.
    const int command = helpId - kCommandHelpBase;
    QAction* a = window_.router()->findAction(command);
    // Drops the mnemonic mark and the shortcut after the tab: "&Open\tCtrl+O" becomes "Open". A
    // command without an action gets an empty name.
    const QString name = a ? QString(a->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) : QString();
    const QString prompt = kv::app::LoadCommandPrompt(uint32_t(command));
    const HelpTopic* topic = helpWindow()->contents().topicForCommand(command);
    QString html = QStringLiteral("<p><b>%1</b></p>").arg(name.toHtmlEscaped());
    if (!prompt.isEmpty()) html += QStringLiteral("<p>%1.</p>").arg(prompt.toHtmlEscaped());
    if (topic)
        html += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(topic->page.toHtmlEscaped(), tr("More about %1").arg(topic->title.toHtmlEscaped()));
    else
        html += QStringLiteral("<p><a href=\"index.htm\">%1</a></p>").arg(tr("Help contents"));
    contextHelpWindow()->ShowHtml(nullptr, html, folder, QSize(300, 140), at);
    return true;
}

void ProgramHelp::WindowHelp(QWidget* window, QPoint at)
{
    // Climbs from the clicked widget to its parents until one has help. At each level a page is
    // tried before a topic, so a child's topic wins over its parent's page. Widgets without a
    // positive number are passed over.
    for (QWidget* w = window; w; w = w->parentWidget()) {
        const int id = kv::framework::controlId(w);
        if (id <= 0) continue;
        if (QFileInfo::exists(helpFolder() + QString::number(kWindowHelpBase + id) + QStringLiteral(".htm"))) {
            WinHelp(kWindowHelpBase + id, at);
            return;
        }
        if (const HelpTopic* topic = helpWindow()->contents().topicForWindow(id)) {
            ShowHelpTopics(topic->page);
            return;
        }
    }
    ShowHelpTopics();
}

bool ProgramHelp::ShowControlHelp(QWidget* dialog, int dialogId, QWidget* control)
{
    const int controlId = control ? kv::framework::controlId(control) : 0;
    if (leftShiftAndControlDown()) {
        UiSeam::messageBox(QStringLiteral("%1,%2").arg(dialogId).arg(controlId), {}, kv::framework::MB_OK, dialog);
        return false;
    }
    // OK and Cancel have no page of their own.
    if (controlId != 1 && controlId != 2 && controlId > 0 && dialog && dialog->isAncestorOf(control)) {
        // Dialog 130 with control 1005 gives "130/1005.htm". The control must lie inside this
        // dialog, since its number means something only together with the dialog's.
        const QString page =
            helpFolder() + QString::number(dialogId) + QLatin1Char('/') + QString::number(controlId) + QStringLiteral(".htm");
        if (QFileInfo::exists(page)) {
            contextHelpWindow()->ShowTip(control, page, {});
            return true;
        }
    }
    return ShowDialogHelp(dialog, dialogId);
}

bool ProgramHelp::ShowDialogHelp(QWidget* dialog, int dialogId)
{
    // The topic is looked up in the main help window's contents even when a modal dialog shows it
    // in a window of its own.
    const HelpTopic* topic = dialogId > 0 ? helpWindow()->contents().topicForDialog(dialogId) : nullptr;
    if (!topic) return false;
    HelpWindow* w = helpWindow();
    if (dialog && dialog->isModal()) {
        // Looks for the window made by an earlier request in this dialog, so asking again does not
        // open a second one.
        w = dialog->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!w) w = new HelpWindow(helpFolder(), dialog);
    }
    w->showPage(topic->page);
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}
