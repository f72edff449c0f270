// The main frame's extension toolbars, menus and panels.
#include <QDebug>
#include <QLayout>
#include <QMenuBar>

#include "app/BarRegistryKeys.h"
#include "app/CExtToolBar.h"
#include "app/CMainFrame.h"
#include "app/ExtControlOps.h"
#include "app/ExtToolbarButtons.h"
#include "app/ExtensionPanels.h"
#include "app/ExtensionCalls.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// Sizes and styles an extension's control may ask for; anything else gets the default.
int ClampControlWidth(int32_t width) { return width < 8 || width > 512 ? 32 : width; }
// Styles 1 to 3 pass unchanged; 0 or 4 becomes kComboDropDownList.
int32_t ClampComboStyle(int32_t style) { return style < 1 || style > 3 ? kComboDropDownList : style; }

// Takes the caption from the bar itself when it is also a command, else numbers it: id 7 gives
// "Extension7". An error from caption() passes through to the caller, before any button or toolbar
// exists.
QString BarName(ICommandBar* bar, int id)
{
    if (auto named = ComPtr<ICommandBar>(bar).query<IKvCommand>()) return QString::fromStdString(named->caption());
    return QStringLiteral("Extension%1").arg(id);
}

void AttachHook(IUnknown* item, IUnknown* hook)
{
    if (!hook) return;
    if (auto toolbarItem = ComPtr<IUnknown>(item).query<IToolbarItem>()) toolbarItem->attach(hook);
}

}  // namespace

// Builds the menu as a button outside the menu bar and keeps it in extMenus_; UpdateExtensionMenus
// later puts a copy on the bar. A null bar, a refused id or a bar without items gives 0 and leaves
// extMenus_, extFlags_ and nextBarId_ as they were.
int CMainFrame::AddExtensionMenu(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId)
{
    if (!bar) return 0;
    if (id < 1) id = CExtToolBar::kFirstLoadedId;
    const QString name = BarName(bar, id);
    if (RefuseExtensionBarId(unsigned(id), name)) return 0;
    AttachHook(bar, hook);
    // The unique_ptr owns the button until it enters extMenus_, so an error while the popup is
    // filled, or an empty popup, frees it. After that RemoveUserToolBars deletes it.
    auto button = std::make_unique<CExtToolBarMenuButton>(QIcon(), 0, name);
    button->setClassId(classId);
    FillExtensionMenuButton(bar, button->popup(), hook, extensionIcons);
    if (button->itemCount() < 1) return 0;
    extMenus_.push_back(button.release());
    extFlags_ |= 1;
    nextBarId_ = unsigned(id) + 1;
    return 1;
}

// Builds the toolbar hidden, fills it through AddExtensionButtons and only then records it in
// extToolBars_, from where DockExtensionToolBars docks it. A null bar or a refused id gives 0;
// errors of the extension reach the caller.
int CMainFrame::CreateExtensionToolBar(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId)
{
    if (!bar) return 0;
    if (id < 1) id = CExtToolBar::kFirstLoadedId;
    const QString name = BarName(bar, id);
    if (RefuseExtensionBarId(unsigned(id), name)) return 0;
    auto* toolbar = new CExtToolBar(id, name, this);
    toolbar->hide();
    if (CKvDToolBar* standard = toolBar(kv::ids::IDR_MAINFRAME)) toolbar->setIconSize(standard->iconSize());
    if (hook)
        if (auto item = ComPtr<ICommandBar>(bar).query<IToolbarItem>()) {
            item->attach(hook);
            toolbar->setBarItem(item);
        }
    try {
        AddExtensionButtons(toolbar, bar, hook);
    } catch (...) {
        // A bar whose items fail is not kept half built.
        delete toolbar;
        // The toolbar is not in extToolBars_ yet, so nothing there points to the deleted object.
        // LoadExtensions catches the error, reports the class and goes on with the next.
        throw;
    }
    toolbar->setClassId(classId);
    toolbar->setExtension(ComPtr<IUnknown>(bar));
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    router()->watchWidget(toolbar);
    extToolBars_.push_back(toolbar);
    extFlags_ |= 2;
    nextBarId_ = unsigned(id) + 1;
    return 1;
}

// Turns each item into a button by the first test that fits: empty item, nested bar, combo box,
// edit box, plain command. An item that is both a nested bar and a combo box thus becomes a menu.
// Items that find no free id are logged and left out, and the result is 1 all the same.
int CMainFrame::AddExtensionButtons(CExtToolBar* toolbar, ICommandBar* bar, IUnknown* hook)
{
    const int32_t count = bar->commandCount();
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IKvCommand> item = bar->command(i);
        if (!item) {
            toolbar->addSeparator();
            continue;
        }
        // Comes before the picture, caption and tooltip are asked for, so that the item can
        // already use its container to answer.
        AttachHook(item.get(), hook);
        if (auto wantsControl = item.query<IMapControlHook>())
            if (CKestrava3View* view = mapViewWnd()) wantsControl->setMapControl(view->mapControl().get());
        const QIcon image = extensionIcons ? extensionIcons(*item) : QIcon();
        const QString caption = QString::fromStdString(item->caption());
        const QString tip = QString::fromStdString(item->tooltip());

        if (auto nested = item.query<ICommandBar>()) {
            // Unlike the kinds below, a nested bar is not added to extensionCommands_; the button
            // holds its command directly.
            auto* button = new CExtToolBarMenuButton(image, -1, caption, toolbar);
            button->setTipText(tip);
            button->setCommand(item);
            if (!image.isNull() && !tip.isEmpty()) button->setText(tip);
            FillExtensionMenuButton(nested.get(), button->popup(), hook, extensionIcons);
            toolbar->insertButton(button);
            continue;
        }
        if (auto combo = item.query<IComboBoxCommand>()) {
            const int width = ClampControlWidth(combo->width());
            const int32_t style = ClampComboStyle(combo->style());
            // The id comes first, so that running out of ids leaves no button or op behind.
            const int id = extensionCommands_.add(item);
            if (id == 0) {
                qWarning().noquote() << "No command id left for the extension command" << caption;
                continue;
            }
            auto* button = new CExtToolbarComboBoxButton(id, image, style, width, toolbar);
            const int32_t height = combo->dropDownHeight();
            if (height > 16) button->setDropDownHeight(height);
            toolbar->insertButton(button);
            button->setTipText(tip);
            // The op shows the box's text on the button while the button lives.
            auto op = kv::com::make<CKvComboBoxOp>(button->comboBox(),
                                                   [b = QPointer<CExtToolbarComboBoxButton>(button)](const QString& text) {
                                                       if (b) b->setButtonText(text);
                                                   });
            // The button is on the toolbar and bound before the extension receives the op, as it
            // may use the op at once from within setComboBoxOp.
            button->bind(combo, op);
            combo->setComboBoxOp(op.get());
            continue;
        }
        if (auto edit = item.query<IEditBoxCommand>()) {
            const int width = ClampControlWidth(edit->width());
            const int32_t style = edit->style();
            const int id = extensionCommands_.add(item);
            if (id == 0) {
                qWarning().noquote() << "No command id left for the extension command" << caption;
                continue;
            }
            auto* button = new CExtToolbarEditBoxButton(id, image, style, width, toolbar);
            toolbar->insertButton(button);
            button->setTipText(tip);
            auto op = kv::com::make<CKvEditBoxOp>(button->editBox());
            button->bind(edit, op);
            edit->setEditBoxOp(op.get());
            continue;
        }
        // What is left are plain commands and tools; the button carries the id, which the router
        // brings to OnExtensionCommand.
        const int id = extensionCommands_.add(item);
        if (id == 0) {
            qWarning().noquote() << "No command id left for the extension command" << caption;
            continue;
        }
        auto* button = new CExtToolBarButton(id, image, caption, *router(), toolbar);
        button->setTipText(tip);
        button->setCommand(item);
        toolbar->insertButton(button);
    }
    return 1;
}

int CMainFrame::DockExtensionToolBars()
{
    // A row of their own, so that the frame's toolbars do not squeeze them.
    if (!extToolBars_.empty()) addToolBarBreak(Qt::TopToolBarArea);
    for (CExtToolBar* toolbar : extToolBars_) {
        addToolBar(Qt::TopToolBarArea, toolbar);
        toolbar->hide();
    }
    return 1;
}

// Matches the extension buttons on the menu bar with extMenus_ by class id. A match is replaced
// where it stands, a menu without one is appended, and a button without one is removed. With File,
// A, B on the bar and B, C in extMenus_, the result is File, B, C. Returns 1 only when extMenus_
// has entries, even if buttons were removed.
int CMainFrame::UpdateExtensionMenus()
{
    if (!menuBarWnd()) return 0;
    const size_t n = extMenus_.size();
    std::vector<int> position(n, -1);
    std::vector<int> removals;
    // A snapshot of the bar: the positions below index this list, so they stay right while actions
    // are inserted and removed.
    const QList<QAction*> buttons = menuBarWnd()->actions();
    for (int pos = 0; pos < int(buttons.size()); ++pos) {
        auto* stored = qobject_cast<CExtToolBarMenuButton*>(buttons[pos]);
        if (!stored) continue;
        // Each menu takes at most one button. Of two menus with the same class id, the first takes
        // the first button and the other the second; a third button is surplus and is removed.
        size_t j = 0;
        while (j < n && !(position[j] == -1 && extMenus_[j]->classId() == stored->classId())) ++j;
        if (j < n)
            position[j] = pos;
        else
            removals.push_back(pos);
    }
    for (size_t j = 0; j < n; ++j) {
        CExtToolBarMenuButton* copy = extMenus_[j]->copy(menuBarWnd());
        if (position[j] >= 0) {
            QAction* old = buttons[position[j]];
            menuBarWnd()->insertAction(old, copy);
            menuBarWnd()->removeAction(old);
            old->deleteLater();
        } else {
            menuBarWnd()->addAction(copy);
        }
        router()->attachMenu(copy->popup());
    }
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
        QAction* old = buttons[*it];
        menuBarWnd()->removeAction(old);
        old->deleteLater();
    }
    if (n > 0 || !removals.empty()) {
        menuBarWnd()->adjustSize();
        if (layout()) layout()->invalidate();
    }
    return n > 0 ? 1 : 0;
}

// Without includeExtensions only the user-defined toolbars and the buttons in extMenus_ go;
// extension toolbars, panels and commands stay.
void CMainFrame::RemoveUserToolBars(bool includeExtensions)
{
    // User-defined toolbars are made anew by the next workspace state read.
    RemoveUserDefinedToolBars();
    if (includeExtensions) {
        for (CExtToolBar* toolbar : extToolBars_) {
            toolbar->hide();
            DeleteBarRegistryKeys(WorkspaceSectionPrefix(), toolbar->barId());
        }
        for (CExtToolBar* toolbar : extToolBars_) removeToolBar(toolbar);
    }
    // The menu bar keeps its copies until the next update of the extension menus.
    for (CExtToolBarMenuButton* menu : extMenus_) delete menu;
    extMenus_.clear();
    if (!includeExtensions) return;
    panels_->removeAll();
    for (CExtToolBar* toolbar : extToolBars_) delete toolbar;
    extToolBars_.clear();
    // Comes last, since it also starts the ids again at 11256: the toolbar buttons with the old
    // ids are gone by now.
    extensionCommands_.clear();
}
