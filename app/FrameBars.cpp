/*
 * Makes, finds and deletes the toolbars of the frame window, and gives the user commands shown on
 * them their objects. Apart from the built-in list there is no record of toolbars: the window's
 * direct children are searched each time, and the control id tells a user-defined bar from the
 * rest. A bar therefore counts as existing exactly as long as it is a child of the window.
 */
#include "app/FrameBars.h"

#include <QAction>
#include <QToolBar>
#include <algorithm>
#include <memory>

#include "app/CKvDToolBar.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/FrameWnd.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using kv::framework::controlId;
using namespace kv::ids;

FrameBars::FrameBars(kv::framework::FrameWnd& window, const ProgramResources& resources)
    : window_(window), resources_(resources)
{
}

CommandRouter& FrameBars::router() const { return *window_.router(); }

QList<QToolBar*> FrameBars::allToolBars() const { return window_.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly); }

bool FrameBars::isUserToolBarId(int id) { return id >= ID_USER_TOOLBAR_FIRST && id <= ID_USER_TOOLBAR_LAST; }

CKvDToolBar* FrameBars::createUserToolBar(const QString& name, int wanted)
{
    if (wanted != 0 && !isUserToolBarId(wanted)) return nullptr;
    const QList<QToolBar*> bars = allToolBars();
    // With an id asked for, both bounds equal it and the loop runs once, so a taken id ends in
    // null. With 0 it walks the range: if the first two ids are in use, the third is given.
    for (int id = wanted ? wanted : ID_USER_TOOLBAR_FIRST; id <= (wanted ? wanted : ID_USER_TOOLBAR_LAST); ++id) {
        if (std::any_of(bars.begin(), bars.end(), [id](QToolBar* t) { return controlId(t) == id; })) continue;
        auto* bar = new CKvDToolBar(id, router(), &window_, &resources_);
        bar->setWindowTitle(name);
        // New bars follow the icon size of the first built-in toolbar, or 16 by 16 before there is
        // one.
        bar->setIconSize(builtIn_.empty() ? QSize(16, 16) : builtIn_.front()->iconSize());
        window_.addToolBar(Qt::TopToolBarArea, bar);
        router().watchWidget(bar);
        Q_EMIT toolBarAdded(bar);
        bar->show();
        return bar;
    }
    return nullptr;
}

void FrameBars::deleteUserToolBar(QToolBar* bar)
{
    // Null, a bar of another parent and the program's own toolbars are ignored, so callers may
    // pass any toolbar of the window.
    if (!bar || bar->parent() != &window_ || !isUserToolBarId(controlId(bar))) return;
    window_.removeToolBar(bar);
    // Out of the window's children at once: the lists of toolbars no longer show it.
    bar->setParent(nullptr);
    // Deletion waits for the event loop, so a bar can be deleted from a handler of one of its own
    // buttons.
    bar->deleteLater();
}

bool FrameBars::commandOnToolBar(int id) const
{
    for (QToolBar* t : allToolBars())
        for (QAction* a : t->actions())
            if (!a->isSeparator() && CommandRouter::commandId(a) == id) return true;
    return false;
}

void FrameBars::rebuildCustomButtons()
{
    const QList<QToolBar*> bars = allToolBars();
    for (int id = kFirstUserCommandId; id <= LastUserCommandId; ++id) {
        // -1 means that no button with this id has been found yet.
        int kind = -1;
        for (QToolBar* t : bars) {
            for (QAction* a : t->actions())
                if (CommandRouter::commandId(a) == id && !a->isSeparator()) {
                    kind = UserControlKindOf(a);
                    break;
                }
            // The break above leaves only the loop over one bar's actions; this one ends the
            // search over the bars.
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
