// The main frame's side of customisation: user-defined toolbars, the user
// commands shown on toolbars, and the customise mode of the bars.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/CMainFrame.h"
#include "app/CDlgCustomize.h"
#include "app/AppStrings.h"
#include "app/CKestrava3App.h"
#include "app/CKvDToolBar.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

std::vector<CKvDToolBar*> CMainFrame::allToolBars() const
{
    std::vector<CKvDToolBar*> all = toolbars_;
    all.insert(all.end(), userToolbars_.begin(), userToolbars_.end());
    return all;
}

CKvDToolBar* CMainFrame::CreateUserToolBar(const QString& name, int wanted)
{
    if (wanted != 0 && (wanted < ID_USER_TOOLBAR_FIRST || wanted > ID_USER_TOOLBAR_LAST)) return nullptr;
    for (int id = wanted ? wanted : ID_USER_TOOLBAR_FIRST; id <= (wanted ? wanted : ID_USER_TOOLBAR_LAST); ++id) {
        bool used = false;
        for (CKvDToolBar* t : userToolbars_) used = used || t->resourceId() == id;
        if (used) continue;
        auto* bar = new CKvDToolBar(id, *router(), this);
        bar->setWindowTitle(name);
        addToolBar(Qt::TopToolBarArea, bar);
        userToolbars_.push_back(bar);
        router()->watchWidget(bar);
        if (customizer_) customizer_->watch(bar);
        bar->show();
        return bar;
    }
    return nullptr;
}

void CMainFrame::DeleteUserToolBar(CKvDToolBar* bar)
{
    auto it = std::find(userToolbars_.begin(), userToolbars_.end(), bar);
    if (it == userToolbars_.end()) return;
    userToolbars_.erase(it);
    removeToolBar(bar);
    bar->deleteLater();
}

void CMainFrame::RemoveUserDefinedToolBars()
{
    while (!userToolbars_.empty()) DeleteUserToolBar(userToolbars_.back());
    RemoveUserCommands();
}

bool CMainFrame::commandOnToolBar(int id) const
{
    for (CKvDToolBar* t : allToolBars())
        for (QAction* a : t->actions())
            if (!a->isSeparator() && CommandRouter::commandId(a) == id) return true;
    return false;
}

void CMainFrame::RebuildCustomButtons()
{
    const std::vector<CKvDToolBar*> bars = allToolBars();
    for (int id = kFirstUserCommandId; id <= LastUserCommandId; ++id) {
        int kind = -1;
        for (CKvDToolBar* t : bars) {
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
    CKestrava3App* app = CKestrava3App::theApp();
    if (app && !app->CheckCustomizationPassword()) return;
    // A dialog closed before is gone (or about to go): a fresh one opens.
    if (customizeDialog_ && customizeDialog_->isHidden()) delete customizeDialog_.data();
    if (!customizeDialog_) {
        auto* dlg = new CDlgCustomize(*this);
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
