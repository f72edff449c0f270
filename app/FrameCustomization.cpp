// The main frame's side of customisation: user-defined toolbars, the user
// commands shown on toolbars, and the customise mode of the bars.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/CMainFrame.h"
#include "app/CDlgCustomize.h"
#include "app/AppStrings.h"
#include "app/CKvDToolBar.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using kv::framework::controlId;
using namespace kv::ids;

bool CMainFrame::IsUserToolBarId(int id) { return id >= ID_USER_TOOLBAR_FIRST && id <= ID_USER_TOOLBAR_LAST; }

CKvDToolBar* CMainFrame::CreateUserToolBar(const QString& name, int wanted)
{
    if (wanted != 0 && !IsUserToolBarId(wanted)) return nullptr;
    const QList<QToolBar*> bars = allToolBars();
    for (int id = wanted ? wanted : ID_USER_TOOLBAR_FIRST; id <= (wanted ? wanted : ID_USER_TOOLBAR_LAST); ++id) {
        if (std::any_of(bars.begin(), bars.end(), [id](QToolBar* t) { return controlId(t) == id; })) continue;
        auto* bar = new CKvDToolBar(id, *router(), this, &parts_.resources);
        bar->setWindowTitle(name);
        bar->setIconSize(toolbars_.empty() ? QSize(16, 16) : toolbars_.front()->iconSize());
        addToolBar(Qt::TopToolBarArea, bar);
        router()->watchWidget(bar);
        if (customizer_) customizer_->watch(bar);
        bar->show();
        return bar;
    }
    return nullptr;
}

void CMainFrame::DeleteUserToolBar(QToolBar* bar)
{
    if (!bar || bar->parent() != this || !IsUserToolBarId(controlId(bar))) return;
    removeToolBar(bar);
    // Out of the frame's children at once: the lists of toolbars no longer show it.
    bar->setParent(nullptr);
    bar->deleteLater();
}

void CMainFrame::RemoveUserDefinedToolBars()
{
    for (QToolBar* t : allToolBars()) DeleteUserToolBar(t);
    RemoveUserCommands();
}

bool CMainFrame::commandOnToolBar(int id) const
{
    for (QToolBar* t : allToolBars())
        for (QAction* a : t->actions())
            if (!a->isSeparator() && CommandRouter::commandId(a) == id) return true;
    return false;
}

void CMainFrame::RebuildCustomButtons()
{
    const QList<QToolBar*> bars = allToolBars();
    for (int id = kFirstUserCommandId; id <= LastUserCommandId; ++id) {
        int kind = -1;
        for (QToolBar* t : bars) {
            for (QAction* a : t->actions())
                if (CommandRouter::commandId(a) == id && !a->isSeparator()) {
                    kind = UserControlKindOf(a);
                    break;
                }
            if (kind != -1) break;
        }
        // Only the first button that shows the command counts.
        if (kind == -1 || FindUserCommand(id)) continue;
        UserCommandPtr made;
        switch (UserControlKind(kind)) {
        case UserControlKind::Edit: made = std::make_shared<CKvCustEdit>(); break;
        case UserControlKind::Combo: made = std::make_shared<CKvCustCombo>(); break;
        case UserControlKind::Tool: made = std::make_shared<CKvCustTool>(); break;
        default: made = std::make_shared<CKvCustButton>(); break;
        }
        made->m_id = id;
        UserCommandList().push_back(std::move(made));
    }
}

void CMainFrame::setCustomizing(bool on)
{
    if (on == customizing()) return;
    if (on) {
        customizer_ = new ToolbarCustomizer(*this);
    } else {
        delete customizer_;
        customizer_ = nullptr;
    }
}

void CMainFrame::OnCustomize()
{
    if (!parts_.lock.check(this)) return;
    // A dialog closed before is gone (or about to go): a fresh one opens.
    if (customizeDialog_ && customizeDialog_->isHidden()) delete customizeDialog_.data();
    if (!customizeDialog_) {
        auto* dlg = new CDlgCustomize(*this);
        connect(dlg, &CDlgCustomize::languageChosen, this, &CMainFrame::languageChosen);
        customizeDialog_ = dlg;
        dlg->Create(this);
    }
    customizeDialog_->show();
    customizeDialog_->raise();
    customizeDialog_->activateWindow();
}

CDlgCustomize* CMainFrame::customizeDialog() const { return static_cast<CDlgCustomize*>(customizeDialog_.data()); }

QMenu* CMainFrame::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (!menu) menu = new QMenu(this);
    menu->addSeparator();
    QAction* customize = menu->addAction(kv::app::LoadAppString(IDS_CUSTOMIZE) + QStringLiteral("..."));
    connect(customize, &QAction::triggered, this, [this] { OnCustomize(); });
    return menu;
}
