// The main frame's side of the workspace state: which bars are written in
// which order, how a stored state is applied to the frame, the toolbar
// options, user-defined toolbars and the start-up template of new documents.
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLayout>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "app/DockLayoutCheck.h"
#include "app/AcceleratorRecords.h"
#include "app/AppStrings.h"
#include "app/BarRegistryKeys.h"
#include "app/CDlgTemplateManager.h"
#include "document/CustomSettings.h"
#include "app/CMainFrame.h"
#include "document/tools/CGraphicTool.h"
#include "app/DrawStyleControls.h"
#include "app/CExtToolBar.h"
#include "app/MenuRetranslation.h"
#include "app/TemplateFiles.h"
#include "app/WorkspaceState.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;
using kv::framework::controlId;

namespace {

// Version of the docking layout written by this program.
constexpr int kDockLayoutVersion = 0;
// largeIconsShown compares with the small size alone, so 24 counts as large and 16 does not.
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 24;

// Joined straight onto a section name, so the section has to end in its own backslash, as
// "TempSave\\" does.
const char* const kParametersKey = "BCGToolbarParameters";

// The tooltips of the frame's toolbar buttons: none while the frame shows
// none, and with the button's shortcut key while the frame shows those.
class ToolbarTooltipFilter : public QObject {
public:
    explicit ToolbarTooltipFilter(CMainFrame* frame) : QObject(frame), frame_(frame) {}

protected:
    // installWorkspaceState puts this filter on the whole application, so it sees the events of
    // other windows too and must let them through quickly. Returning false leaves the event to Qt;
    // returning true ends it here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        auto* bar = w ? qobject_cast<QToolBar*>(w->parentWidget()) : nullptr;
        // Only direct children of a toolbar that itself belongs to this frame are handled; widgets
        // elsewhere keep their own tooltips.
        if (!bar || bar->parentWidget() != frame_) return false;
        // Consuming the event is what suppresses the tooltip; false would let Qt show it.
        if (!frame_->tooltipsShownOnBars()) return true;
        auto* button = qobject_cast<QToolButton*>(w);
        QAction* action = button ? button->defaultAction() : nullptr;
        // With nothing to add, Qt shows the button's plain tooltip.
        if (!frame_->shortcutKeysShownOnBars() || !action || action->shortcut().isEmpty() || action->toolTip().isEmpty())
            return false;
        // An action with tooltip "Open" and shortcut Ctrl+O shows as "Open (Ctrl+O)". The event is
        // then consumed, or Qt would put the plain text in its place.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           QStringLiteral("%1 (%2)").arg(action->toolTip(),
                                                         action->shortcut().toString(QKeySequence::NativeText)),
                           w);
        return true;
    }

private:
    CMainFrame* frame_;
};

bool isExtensionBar(int id) { return id >= CExtToolBar::kFirstBarId && id <= CExtToolBar::kLastBarId; }
bool isUserBar(int id) { return id >= ID_USER_TOOLBAR_FIRST && id <= ID_USER_TOOLBAR_LAST; }

// The first child element of that name whose "ID" is the id.
XmlNode childWithId(XmlNode parent, const char* name, int id)
{
    // The first match wins when an id occurs twice. Without a match the returned node is empty and
    // tests as false, which the callers rely on.
    for (XmlNode c = parent.child(name); c; c = c.next_sibling(name))
        if (TextToInt(GetXmlAttributeText(c, "ID"), 0) == id) return c;
    return {};
}

// Changes the bars only; the largeIcons option is left to the caller.
void setLargeIcons(CMainFrame& frame, bool large)
{
    const int size = large ? kLargeIcon : kSmallIcon;
    for (QToolBar* t : frame.allToolBars()) t->setIconSize(QSize(size, size));
}

// The first bar speaks for all of them, and a frame without bars counts as showing small icons.
bool largeIconsShown(CMainFrame& frame)
{
    const QList<QToolBar*> bars = frame.allToolBars();
    return !bars.isEmpty() && bars.front()->iconSize().width() > kSmallIcon;
}

}  // namespace

QList<QToolBar*> CMainFrame::allToolBars() const { return bars_.allToolBars(); }

bool CMainFrame::IsCommandPermitted(int id) const { return id > 0 && router()->actions().contains(id); }

// Takes the lowest free id of the user range: with the first id in use and the second free, the
// bar gets the second. Returns null once the range is used up, so callers must check.
QToolBar* CMainFrame::OnToolbarCreateNew(const QString& name)
{
    int id = ID_USER_TOOLBAR_FIRST;
    const QList<QToolBar*> bars = allToolBars();
    for (; id <= ID_USER_TOOLBAR_LAST; ++id)
        if (std::none_of(bars.begin(), bars.end(), [id](QToolBar* t) { return controlId(t) == id; })) break;
    if (id > ID_USER_TOOLBAR_LAST) return nullptr;
    auto* bar = new QToolBar(name, this);
    // Qt's saveState and restoreState know a toolbar by its object name, so the name is derived
    // from the id and must stay unique among the bars.
    bar->setObjectName(QStringLiteral("toolbar%1").arg(id));
    kv::framework::setControlId(bar, id);
    bar->setIconSize(largeIconsShown(*this) ? QSize(kLargeIcon, kLargeIcon) : QSize(kSmallIcon, kSmallIcon));
    addToolBar(Qt::TopToolBarArea, bar);
    router()->watchWidget(bar);
    return bar;
}

// Brings the option members in line with the frame. Icon size and tooltips are taken from the
// frame itself; only the shortcut key option is read from the section. An empty section name skips
// that reading and still returns 1, while a section that can't be opened returns 0 with the other
// two options already updated.
int CMainFrame::CaptureToolbarParameters(const std::string& section)
{
    largeIcons = largeIconsShown(*this);
    showTooltips = !tooltipsSwitchedOff_;
    if (section.empty()) return 1;
    const auto key = kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, section + kParametersKey);
    if (!key) return 0;
    if (auto v = key.getDword("ShortcutKeys")) showShortcutKeys = *v != 0;
    return 1;
}

// The result tells whether the bars were given another icon size: callers lay the frame out
// themselves when it is 0. A reset puts the three option members back to their defaults and
// shrinks large icons, but stores nothing and leaves the tooltip and shortcut switches alone; a
// later call with reset false does both.
int CMainFrame::ApplyToolbarParameters(bool reset)
{
    if (reset) {
        showTooltips = true;
        showShortcutKeys = true;
        largeIcons = false;
        if (!largeIconsShown(*this)) return 0;
        setLargeIcons(*this, false);
        return 1;
    }
    if (auto key = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, WorkspaceSectionPrefix() + kParametersKey)) {
        key.setDword("ShortcutKeys", showShortcutKeys ? 1 : 0);
        key.setDword("Tooltips", showTooltips ? 1 : 0);
        key.setDword("LargeIcons", 0);
    }
    tooltipsSwitchedOff_ = !showTooltips;
    shortcutKeysShown_ = showShortcutKeys;
    // Small icons need no work here, because the reset branch and LoadWorkspaceState have already
    // shrunk the bars.
    if (!largeIcons) return 0;
    setLargeIcons(*this, true);
    return 1;
}

// One entry for both directions. Loading is handed on to LoadWorkspaceState, and redraw matters
// only there. Saving appends child elements to w, whose names and ids must match those
// LoadWorkspaceState looks for.
void CMainFrame::SaveWorkspaceState(XmlNode w, bool loading, bool redraw)
{
    if (!w) return;
    if (loading) {
        LoadWorkspaceState(w, redraw);
        return;
    }
    // The toolbar parameters pass through a transient section, as the bars'
    // own state did; nothing but the capture reads it, and it goes at the end.
    const std::string temp = WorkspaceSectionPrefix() + "TempSave\\";
    // If the key can't be made, the capture below finds no section and showShortcutKeys keeps its
    // value, so the options are still written.
    if (auto key = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, temp + kParametersKey)) {
        key.setDword("ShortcutKeys", showShortcutKeys ? 1 : 0);
        key.setDword("Tooltips", tooltipsSwitchedOff_ ? 0 : 1);
        key.setDword("LargeIcons", largeIconsShown(*this) ? 1 : 0);
    }
    // Must come before the attributes are written, since they are taken from the members this call
    // refreshes.
    CaptureToolbarParameters(temp);
    XmlNode options = AppendChildElement(w, "Options");
    SetXmlAttribute(options, "ShowTooltips", BoolToText(showTooltips));
    SetXmlAttribute(options, "ShowShortcutKeys", BoolToText(showShortcutKeys));
    SetXmlAttribute(options, "LargeIcons", BoolToText(largeIcons));

    XmlNode menus = AppendChildElement(w, "Menus");
    if (menuBarWnd()) WriteBarState(bars_, AppendChildElement(menus, "Menu"), menuBarWnd());

    XmlNode panes = AppendChildElement(w, "Workspaces");
    // LoadWorkspaceState holds the same table; a name or id changed in one alone would make the
    // stored pane state go unread.
    const std::pair<int, const char*> paneElements[] = {{ID_PANE_MAP_CONTENTS, "Workspace"},
                                                        {ID_PANE_TABLE_CONTENTS, "TablesBar"},
                                                        {ID_PANE_IMAGE_ANALYZER, "ImageAnalyzer"},
                                                        {ID_PANE_PYTHON_CONSOLE, "PythonWindow"}};
    // A pane the frame doesn't have leaves no element, and loading skips it in turn.
    for (const auto& [id, name] : paneElements)
        if (QDockWidget* pane = dockPane(id)) WriteBarState(bars_, AppendChildElement(panes, name), pane);

    XmlNode toolbars = AppendChildElement(w, "Toolbars");
    for (QToolBar* t : allToolBars()) WriteBarState(bars_, AppendChildElement(toolbars, "Toolbar"), t);

    WriteDockManagerState(*this, AppendChildElement(w, "DockManager"));
    graphicStyles().Save(w);

    // A table of two entries or fewer is not written, and loading then leaves the shortcuts as
    // they are. The element name must keep this spelling, which the loader looks for.
    if (FrameAccelerators(*router()).size() > 2) WriteAccelerators(*router(), AppendChildElement(w, "KM_Accelarator"));
    kv::registry::RegDeleteTree(kv::registry::HKEY_CURRENT_USER, temp.c_str());
}

// The order of the steps matters: options and icon size first, then the bars and panes one by one,
// then the docking layout over all of them, and last the visibility of whatever the state did not
// place. Elements that are missing are passed over.
void CMainFrame::LoadWorkspaceState(XmlNode w, bool redraw)
{
    if (!w) return;
    // Defaults come first, so that a state without options doesn't inherit those of the previous
    // document.
    showTooltips = true;
    showShortcutKeys = true;
    largeIcons = false;
    // Large icons asked for by the state are only noted in largeIcons below;
    // ApplyToolbarParameters(false) puts them on the bars afterwards.
    if (largeIconsShown(*this)) setLargeIcons(*this, false);
    // New graphics of the document take its default styles.
    graphicStyles().Load(w);
    if (XmlNode options = w.child("Options")) {
        showTooltips = TextToBool(GetXmlAttributeText(options, "ShowTooltips"), true);
        showShortcutKeys = TextToBool(GetXmlAttributeText(options, "ShowShortcutKeys"), true);
        largeIcons = TextToBool(GetXmlAttributeText(options, "LargeIcons"), false);
    }

    // The three panes are hidden while bars move; those the state does not
    // place come back as they were.
    const int noted[] = {ID_PANE_MAP_CONTENTS, ID_PANE_TABLE_CONTENTS, ID_PANE_IMAGE_ANALYZER};
    bool wasVisible[3] = {};
    for (int i = 0; i < 3; ++i)
        if (QDockWidget* pane = dockPane(noted[i])) {
            // isHidden reports the pane's own state. isVisible would be false for each pane while
            // the frame itself is not yet on screen, and they would all stay hidden afterwards.
            wasVisible[i] = !pane->isHidden();
            pane->hide();
        }

    bool anyRestored = false;
    if (XmlNode menus = w.child("Menus"); menus && menuBarWnd()) {
        // The menu bar counts as restored only if its element carries the right id and could be
        // read.
        if (XmlNode menu = childWithId(menus, "Menu", AFX_IDW_MENUBAR); menu && ReadBarState(bars_, menu, menuBarWnd())) {
            anyRestored = true;
            // The captions come from the localized menu, or from the program's own when the
            // localized one has no items.
            kv::framework::MenuResource localized = parts_.resources.menu(IDR_MAINFRAME);
            const kv::framework::MenuResource* own = parts_.resources.own().menu(IDR_MAINFRAME);
            menuBarWnd()->Retranslate(localized.items.empty() ? own : &localized);
        }
    }

    bool paneRestored[3] = {};
    if (XmlNode panes = w.child("Workspaces")) {
        const std::pair<int, const char*> paneElements[] = {{ID_PANE_MAP_CONTENTS, "Workspace"},
                                                            {ID_PANE_TABLE_CONTENTS, "TablesBar"},
                                                            {ID_PANE_IMAGE_ANALYZER, "ImageAnalyzer"},
                                                            {ID_PANE_PYTHON_CONSOLE, "PythonWindow"}};
        // The first three entries must stand in the same order as in noted, because paneRestored
        // and wasVisible share the index. The fourth pane was not hidden above, so it needs no
        // flag.
        for (int i = 0; i < 4; ++i) {
            const auto& [id, name] = paneElements[i];
            QDockWidget* pane = dockPane(id);
            XmlNode e = childWithId(panes, name, id);
            if (!pane || !e || !ReadBarState(bars_, e, pane)) continue;
            if (i < 3) paneRestored[i] = true;
            // The image analysis bar does not count for the docking layout.
            if (id != ID_PANE_IMAGE_ANALYZER) anyRestored = true;
        }
    }

    // Collects the present ids of the extension bars the state names; those left out are docked at
    // the top further down.
    std::vector<int> restoredExtensionBars;
    bool toolbarsRead = false;
    // A Toolbars element without any Toolbar child counts as no toolbar state, and the extension
    // bars are then neither hidden nor docked again.
    if (XmlNode toolbars = w.child("Toolbars"); toolbars && toolbars.child("Toolbar")) {
        toolbarsRead = true;
        // Extension toolbars wait hidden until the state says where they go.
        for (QToolBar* t : allToolBars())
            if (isExtensionBar(controlId(t)) && !t->isHidden()) t->hide();
        for (XmlNode e = toolbars.child("Toolbar"); e; e = e.next_sibling("Toolbar")) {
            const int id = TextToInt(GetXmlAttributeText(e, "ID"), 0);
            QToolBar* target = nullptr;
            // User bars are made anew rather than matched with existing ones. When no id is free
            // the target stays null and the element is skipped.
            if (isUserBar(id)) {
                target = OnToolbarCreateNew(QString::fromStdString(GetXmlAttributeText(e, "Name")));
            } else if (isExtensionBar(id)) {
                // For an extension bar the stored id tells only its kind; the class id picks the
                // bar, ignoring case. A bar stored under one id and now holding another is still
                // found, and its present id is the one recorded.
                const QString cls = QString::fromStdString(GetXmlNodeTextString(e.child("clsid")));
                if (!cls.isEmpty())
                    for (CExtToolBar* t : extensionToolBars())
                        if (isExtensionBar(t->barId()) && ClsidToText(t->classId()).compare(cls, Qt::CaseInsensitive) == 0) {
                            target = t;
                            restoredExtensionBars.push_back(t->barId());
                            break;
                        }
            } else {
                for (QToolBar* t : allToolBars())
                    if (controlId(t) == id) {
                        target = t;
                        break;
                    }
            }
            if (target && ReadBarState(bars_, e, target)) anyRestored = true;
        }
    }

    // Comes after the toolbars, because restoreState finds bars by object name and can place a
    // user bar only once it has been made.
    ReadDockManagerState(w.child("DockManager"), pendingDockLayout, dockLayoutUnusable);
    dockLayoutDamaged = false;
    // The layout is applied only when at least one bar or pane that counts was restored; otherwise
    // the frame keeps its arrangement.
    if (anyRestored && !pendingDockLayout.isEmpty() && !dockLayoutUnusable) {
        // A damaged layout never reaches Qt, which loops over its counts however large.
        dockLayoutDamaged = !kv::app::DockLayoutIsWhole(pendingDockLayout, kDockLayoutVersion);
        // The damaged flag stays apart from the unusable one, since LoadTemplateWorkspace reports
        // damage alone and not a layout Qt merely refused.
        if (dockLayoutDamaged || !restoreState(pendingDockLayout, kDockLayoutVersion)) dockLayoutUnusable = true;
    }
    pendingDockLayout.clear();

    // Existing shortcuts are cleared first, so that a key from an earlier document can't linger on
    // a command neither table names.
    if (XmlNode keys = w.child("KM_Accelarator")) {
        // The program's own table first: a stored table that makes nothing leaves it.
        for (QAction* a : router()->actions())
            if (!a->shortcuts().isEmpty()) a->setShortcuts({});
        kv::framework::applyAccelerators(parts_.resources.own().accelerators(IDR_MAINFRAME), *router());
        ReadAccelerators(*router(), keys);
    }

    // Titles are set after the states are read, so the program's own strings have the last word.
    if (QDockWidget* d = dockPane(ID_PANE_MAP_CONTENTS)) d->setWindowTitle(kv::app::LoadAppString(IDS_MAP));
    if (QDockWidget* d = dockPane(ID_PANE_TABLE_CONTENTS)) d->setWindowTitle(kv::app::LoadAppString(IDS_TABLE_SOURCE));
    if (QDockWidget* d = dockPane(ID_PANE_IMAGE_ANALYZER)) {
        const QString title = kv::app::LoadAppString(ID_PANE_IMAGE_ANALYZER);
        // With no string found the pane keeps the title it has.
        if (!title.isEmpty()) d->setWindowTitle(title);
    }

    // Extension bars the state doesn't name would stay hidden after the step above, so they are
    // docked at the top and shown, even those that were hidden before loading.
    if (toolbarsRead)
        for (QToolBar* t : allToolBars()) {
            const int id = controlId(t);
            if (!isExtensionBar(id) ||
                std::find(restoredExtensionBars.begin(), restoredExtensionBars.end(), id) != restoredExtensionBars.end())
                continue;
            addToolBar(Qt::TopToolBarArea, t);
            t->show();
        }
    // A scale box whose button moved goes with the button.
    InstallMapScaleBox();
    if (DrawStyleControls* controls = DrawStyleControls::of(*this)) controls->Install();

    // Has to follow restoreState, which can itself show or hide panes. Panes read from the state
    // are left as it set them.
    for (int i = 0; i < 3; ++i)
        if (QDockWidget* pane = dockPane(noted[i]); pane && !paneRestored[i]) pane->setVisible(wasVisible[i]);

    RecalcLayout();
    if (layout()) layout()->activate();
    if (redraw) {
        setUpdatesEnabled(true);
        update();
    } else {
        // Painting stays off until RedrawAfterWorkspaceRead turns it on, so the frame isn't drawn
        // half arranged while a document opens. A caller passing false must see to that call.
        setUpdatesEnabled(false);
    }
}

void CMainFrame::showEvent(QShowEvent* e)
{
    kv::framework::FrameWnd::showEvent(e);
    // Later shows, such as after hiding the frame, need no repair.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Bars a layout floated before the frame had a window on screen were
    // shown without it as their owner and sink behind it; shown again once
    // the frame's window is up, they stay above the frame.
    QTimer::singleShot(0, this, [this] {
        for (QToolBar* t : allToolBars())
            if (t->isFloating() && !t->isHidden()) {
                t->hide();
                t->show();
            }
        for (QDockWidget* d : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
            if (d->isFloating() && !d->isHidden()) {
                d->hide();
                d->show();
            }
    });
}

// Ends the pause in painting left by a load without redraw; when painting is already on it does
// nothing, so it can follow every opening.
void CMainFrame::RedrawAfterWorkspaceRead()
{
    if (updatesEnabled()) return;
    setUpdatesEnabled(true);
    update();
}

// Returns 1 when the template was applied and 0 when not, but the error text is a separate matter:
// a damaged docking layout gives 1 together with a text, and a file that doesn't exist gives 0
// without one.
int CMainFrame::LoadTemplateWorkspace(const QString& path, QString* error)
{
    XmlDocumentPtr doc = CreateXmlDocument();
    std::string why;
    if (!LoadXmlFile(doc, path.toStdString(), &why)) {
        if (error && QFileInfo::exists(path)) *error = QString::fromStdString(why);
        return 0;
    }
    XmlNode root = GetDocumentElement(doc);
    // A root without a name compares as an empty string and is refused like any other wrong root.
    // This is checked before the frame is touched.
    if (GetXmlNodeBaseName(root).value_or(std::string()) != "Template") {
        if (error) *error = path + QStringLiteral(": the root element is not \"Template\"");
        return 0;
    }
    LoadWorkspaceState(root, true);
    if (dockLayoutDamaged && error)
        *error = path + QStringLiteral(": the docking layout stored in it is damaged; the panes and bars keep their standard places");
    return 1;
}

void CMainFrame::OnTemplateManager()
{
    CDlgTemplateManager dlg([this](XmlNode root) { SaveWorkspaceState(root, false, true); }, parts_.settings.templatename,
                            this);
    dlg.DoModal();
}

// The filter is a child of the frame and goes with it; Qt then drops it from the application.
void CMainFrame::installWorkspaceState()
{
    tooltipFilter_ = new ToolbarTooltipFilter(this);
    qApp->installEventFilter(tooltipFilter_);
    onCommand(ID_FILE_TEMPLATE_MANAGER, [this] { OnTemplateManager(); });
}

// Loading passes redraw false because the opening goes on after this; onDocumentOpened later
// applies the options and turns painting back on.
void CMainFrame::SerializeDocumentWorkspace(XmlNode w, bool loading)
{
    if (!loading)
        SaveWorkspaceState(w, false, true);
    else if (parts_.settings.loadtemplate)
        SaveWorkspaceState(w, true, false);
    else
        // The document's look is not taken: the toolbar options return
        // to their defaults, and the opening stores them.
        ApplyToolbarParameters(true);
}

// Goes from general to particular: default options, then the stored profile on its first use, then
// the template, so that the template wins. The options take effect only with the last call.
void CMainFrame::ApplyStartupTemplate()
{
    ApplyToolbarParameters(true);
    readProfileWorkspaceOnce();
    // An empty path means no template; both branches below are then skipped without a message.
    const QString path = StartupTemplateFile(parts_.settings.templatename);
    QString error;
    // Success with an error text means the bars were applied but the docking layout was not, so
    // the reset still runs before the warning.
    if (!path.isEmpty() && LoadTemplateWorkspace(path, &error)) {
        ResetFrameForNewDocument(true);
        if (!error.isEmpty())
            kv::framework::UiSeam::messageBoxWithDetails(
                QStringLiteral("The template \"%1\" was applied without its docking layout, which is damaged.")
                    .arg(QFileInfo(path).fileName()),
                error, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    } else if (!error.isEmpty()) {
        // The new document goes on with the frame as reset.
        kv::framework::UiSeam::messageBoxWithDetails(
            QStringLiteral("The template \"%1\" could not be applied; the new document starts with the standard bars.")
                .arg(QFileInfo(path).fileName()),
            error, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    }
    // Zero means no icon size was changed, so the layout is asked for here.
    if (!ApplyToolbarParameters(false)) RecalcLayout();
}
