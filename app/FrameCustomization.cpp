// The main frame's side of customisation: user-defined toolbars, the user
// commands shown on toolbars, and the customise mode of the bars.
#include <QAction>
#include <QMenu>

#include "app/CMainFrame.h"
#include "app/CDlgCustomize.h"
#include "app/AppStrings.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserCommands.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

bool CMainFrame::IsUserToolBarId(int id) { return FrameBars::isUserToolBarId(id); }

CKvDToolBar* CMainFrame::CreateUserToolBar(const QString& name, int wanted)
{
    return bars_.createUserToolBar(name, wanted);
}

void CMainFrame::DeleteUserToolBar(QToolBar* bar) { bars_.deleteUserToolBar(bar); }

void CMainFrame::RemoveUserDefinedToolBars()
{
    // The whole list can be passed because bars without a user toolbar id are left alone. The user
    // commands go afterwards, when no user-defined bar is left in the window.
    for (QToolBar* t : allToolBars()) DeleteUserToolBar(t);
    RemoveUserCommands();
}

bool CMainFrame::commandOnToolBar(int id) const { return bars_.commandOnToolBar(id); }

void CMainFrame::RebuildCustomButtons() { bars_.rebuildCustomButtons(); }

void CMainFrame::setCustomizing(bool on) { ToolbarCustomizer::setCustomizing(bars_, on); }

void CMainFrame::OnCustomize()
{
    if (!parts_.lock.check(this)) return;
    // A dialog closed before is gone (or about to go): a fresh one opens.
    if (customizeDialog_ && customizeDialog_->isHidden()) delete customizeDialog_.data();
    if (!customizeDialog_) {
        // The map view is handed over as a function, so the dialog gets the current one at each
        // call instead of a pointer that could go stale.
        auto* dlg = new CDlgCustomize(bars_, parts_, [this] { return mapViewWnd(); }, this);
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
    // Qt returns null when the window has no toolbars or dock widgets to list; a menu made here
    // keeps Customize within reach even then.
    if (!menu) menu = new QMenu(this);
    menu->addSeparator();
    QAction* customize = menu->addAction(kv::app::LoadAppString(IDS_CUSTOMIZE) + QStringLiteral("..."));
    connect(customize, &QAction::triggered, this, [this] { OnCustomize(); });
    return menu;
}
