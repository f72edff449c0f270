/*
 * Rebuilds toolbars and the menu bar in place and carries a bar's docking state between widgets. A
 * toolbar is filled either from a resource, which also brings icons and caption, or from an
 * archive; both ways end by attaching the menu buttons and renewing the layout. The menu bar keeps
 * the items it was first built from and starts each rebuild from them, applying the translation
 * afterwards.
 */
#include "app/CKvDToolBar.h"

#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>

#include "app/AppStrings.h"
#include "app/BarButtons.h"
#include "app/ProgramFolder.h"
#include "app/ProgramResources.h"
#include "app/CommandIconFile.h"
#include "app/MenuRetranslation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/storage/Archive.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

CKvDToolBar::CKvDToolBar(int resourceId, CommandRouter& router, QWidget* parent, const ProgramResources* resources)
    : QToolBar(parent), resourceId_(resourceId), router_(router), resources_(resources)
{
    // The name is derived from the resource id, so id 200 would give "toolbar200". QMainWindow's
    // saveState and restoreState recognise bars by object name, so a changed pattern would no
    // longer match states saved under the old one.
    setObjectName(QStringLiteral("toolbar%1").arg(resourceId));
    kv::framework::setControlId(this, resourceId);
    setIconSize(QSize(16, 16));
}

int CKvDToolBar::CaptionStringId(int resourceId)
{
    switch (resourceId) {
    case IDR_MAINFRAME: return IDS_TOOLBAR_STANDARD;
    case IDR_TOOLS_TOOLBAR: return IDS_TOOLBAR_TOOLS;
    case IDR_DRAW_TOOLBAR: return IDS_TOOLBAR_DRAW;
    case IDR_LAYOUT_TOOLBAR: return IDS_TOOLBAR_LAYOUT;
    case IDR_GRAPHICS_TOOLBAR: return IDS_TOOLBAR_GRAPHICS;
    case IDR_EDITOR_TOOLBAR: return IDS_TOOLBAR_EDITOR;
    // 0 stands for no caption string; RestoreFrom then sets an empty title.
    default: return 0;
    }
}

int CKvDToolBar::RestoreOriginalstate()
{
    const kv::framework::ToolbarResource* res = resources_ ? resources_->own().toolbar(resourceId_) : nullptr;
    // Leaving before RestoreFrom matters, because its first step clears the bar.
    if (!res) return 0;
    return RestoreFrom(*res, kv::app::iconListPath(0));
}

int CKvDToolBar::RestoreFrom(const kv::framework::ToolbarResource& resource, const QString& iconFile)
{
    clear();
    kv::framework::buildToolBar(this, resource, router_);
    // Has to follow the build, since it works on the buttons just made; Serialize keeps the same
    // order after reading.
    attachMenuButtons();
    if (!actions().isEmpty()) applyIconSet(iconFile);
    const int sid = CaptionStringId(resourceId_);
    setWindowTitle(sid ? kv::app::LoadAppString(uint32_t(sid)) : QString());
    relayout();
    return 1;
}

void CKvDToolBar::Serialize(kv::storage::Archive& ar)
{
    if (ar.IsStoring()) {
        WriteBarButtons(ar, this);
        return;
    }
    // An error raised while reading leaves the function here, so the two steps below run only for
    // buttons that were read completely.
    ReadBarButtons(ar, this, router_);
    attachMenuButtons();
    relayout();
}

void CKvDToolBar::applyIconSet(const QString& iconFile)
{
    const int width = iconSize().width();
    CommandIconFile icons;
    // Without the icon file the buttons keep the pictures they have.
    if (!icons.open(iconFile)) return;
    const QList<QAction*> buttons = actions();
    for (QAction* button : buttons) {
        if (button->isSeparator()) continue;
        const int id = CommandRouter::commandId(button);
        // Buttons with id 0 or -1 are not looked up in the icon file and keep their picture.
        if (id == 0 || id == -1) continue;
        const QIcon icon = icons.commandIcon(id, width);
        // The command's one action carries the picture to every bar and menu that shows it.
        if (!icon.isNull()) button->setIcon(icon);
    }
}

void CKvDToolBar::relayout()
{
    if (layout()) layout()->invalidate();
    // A floating bar is a window of its own and must resize itself. A docked one gets its place
    // from the main window, whose layout therefore has to be invalidated as well.
    if (isFloating()) {
        adjustSize();
    } else {
        updateGeometry();
        if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
            if (frame->layout()) frame->layout()->invalidate();
    }
    update();
}

CKvDMenuBar::CKvDMenuBar(CommandRouter& router, QWidget* parent, const ProgramResources* resources)
    : QMenuBar(parent), router_(router), resources_(resources)
{
    setObjectName(QStringLiteral("menubar59398"));
    kv::framework::setControlId(this, AFX_IDW_MENUBAR);
}

void CKvDMenuBar::Retranslate(const kv::framework::MenuResource* menu)
{
    RetranslateMenuBar(menu, this, &original_);
}

int CKvDMenuBar::RestoreOriginalstate()
{
    if (!resources_) return 0;
    const kv::framework::MenuResource* own = resources_->own().menu(IDR_MAINFRAME);
    const kv::framework::MenuResource localized = resources_->menu(IDR_MAINFRAME);
    if (!own) {
        // No menu of the program's own: the language package's stands as the first-loaded one.
        if (localized.items.empty()) return 0;
        // The same menu serves as original and as translation, so later calls to Retranslate have
        // first-loaded items to compare with.
        return RestoreFrom(localized, &localized);
    }
    return RestoreFrom(*own, localized.items.empty() ? nullptr : &localized);
}

int CKvDMenuBar::RestoreFrom(const kv::framework::MenuResource& original, const kv::framework::MenuResource* localized)
{
    // Filled once and never replaced here: a second call with another menu still rebuilds the
    // first items and takes only the id from its argument. An empty first menu is not kept, so a
    // later call can still supply one.
    if (original_.empty()) original_ = original.items;
    if (original_.empty()) return 0;
    clear();
    kv::framework::MenuResource first;
    first.id = original.id;
    first.items = original_;
    kv::framework::buildMenuBar(this, first, router_);
    // A menu that neither the language package nor the resources give leaves the texts.
    if (localized) Retranslate(localized);
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
        if (frame->layout()) frame->layout()->invalidate();
    update();
    return 1;
}

void CTmpControlBar::CopyState(const QWidget* bar)
{
    if (!bar) return;
    // isHidden() rather than isVisible(): a bar whose main window is not shown yet reports
    // isVisible() false although nobody hid it, and would be stored as hidden.
    state_.visible = !bar->isHidden();
    if (auto* tb = qobject_cast<const QToolBar*>(bar)) {
        state_.floating = tb->isFloating();
        state_.orientation = tb->orientation();
    } else if (auto* dock = qobject_cast<const QDockWidget*>(bar)) {
        // A docking pane has no orientation to read, so the held one keeps its earlier value.
        state_.floating = dock->isFloating();
    }
}

void CTmpControlBar::ApplyState(QWidget* bar) const
{
    if (!bar) return;
    if (auto* tb = qobject_cast<QToolBar*>(bar)) tb->setOrientation(state_.orientation);
    if (auto* dock = qobject_cast<QDockWidget*>(bar)) dock->setFloating(state_.floating);
    // Visibility comes last, so the held value stands whatever the steps before did to the
    // widget's window.
    bar->setVisible(state_.visible);
}
