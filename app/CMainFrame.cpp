#include "app/CMainFrame.h"

#include "app/COptionSheet.h"
#include "app/ExtensionPanels.h"
#include "app/FramePanes.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include "app/AppStrings.h"
#include "app/CKvDToolBar.h"
#include "app/CSDIDocTemplate.h"
#include "app/IAutomationServer.h"
#include "app/CommandIconSet.h"
#include "app/ExtensionIcons.h"
#include "app/PlaceholderViews.h"
#include "app/ProductVersion.h"
#include "app/UserControls.h"
#include "document/CCommandImpl.h"
#include "document/CKestrava3View.h"
#include "document/IAutomationEvents.h"
#include "document/IPageLayout.h"
#include "document/tools/CGraphicTool.h"
#include "engine/control/NavigationTools.h"
#include "platform/com/Activation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::AFX_IDW_PANE_FIRST;
using namespace kv::ids;

namespace {

bool g_inClose = false;

}  // namespace

CMainFrame::CMainFrame(const ProgramParts& parts, const QString& caption)
    : parts_(parts), bars_(*this, parts_.resources), help_(*this, parts_.settings), caption_(caption),
      panels_(new ExtensionPanels(*this, nextBarId_))
{
    setObjectName(QStringLiteral("MainFrame"));
    // Files dropped from the desktop open or become layers.
    setAcceptDrops(true);
    // Extension commands that supply pictures show them at the size of the command pictures.
    extensionIcons = [this](IKvCommand& command) { return ExtensionCommandIcon(&command, imageSize_); };
    registerCommands();
    registerExtensionCommands();
    InstallHelpCommands();
    InstallShowPaneCommands();
    InstallImageAnalyzerCommandStates();
    followProgramMoments();
    // F1 in the program's dialogs asks the frame's help.
    DialogHelp::setCurrent(&help_);
}

CMainFrame::~CMainFrame()
{
    if (!destroyed_) OnDestroy();
    if (DialogHelp::current() == &help_) DialogHelp::setCurrent(nullptr);
}

void CMainFrame::registerCommands()
{
    onCommand(ID_VIEW_MAP, [this] { OnMapView(); });
    onCommand(ID_VIEW_LAYOUT, [this] { OnLayoutView(); });
    onCommand(ID_VIEW_RULERS, [this] { OnRulers(); });
    onCommand(ID_TOOLS_CUSTOMIZE, [this] { OnCustomize(); });
    onCommand(ID_FILE_EXPORT_MAP, [this] { OnExportMap(); });
    onUpdate(ID_FILE_EXPORT_MAP, [this](kv::framework::CmdUI& ui) { ui.Enable(layoutShown() || mapViewWnd()); });
    registerDrawingCommands();
    registerInsertMapFrame();
    // The commands that stand for new user controls get their texts and
    // pictures with the others (the Customize dialog shows them).
    for (int kind = 0; kind < 4; ++kind) router()->action(UserControlTemplateCommand(UserControlKind(kind)));
    onUpdate(ID_TOOLS_CUSTOMIZE, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
    onCommand(ID_TOOLS_OPTIONS, [this] { RunOptionsSheet(parts_.settings, this, [this] { Q_EMIT optionsApplied(); }); });
    onUpdate(ID_TOOLS_OPTIONS, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
    onUpdate(ID_VIEW_MAP, [this](kv::framework::CmdUI& ui) {
        ui.SetCheck(activeViewIs(&CKestrava3View::staticMetaObject));
    });
    onUpdate(ID_VIEW_LAYOUT, [this](kv::framework::CmdUI& ui) {
        ui.SetCheck(layoutShown());
    });
    onUpdate(ID_VIEW_RULERS, [this](kv::framework::CmdUI& ui) {
        ui.Enable(layoutView_ != nullptr);
        ui.SetCheck(layoutView_ && layoutView_->showRulers);
    });
    registerPageRedrawCommands();
}

void CMainFrame::InstallHelpCommands()
{
    onCommand(ID_HELP, [this] { help_.ShowHelpTopics(); });
    onUpdate(ID_HELP, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
    onCommand(ID_CONTEXT_HELP, [this] { help_.StartContextHelpMode(); });
    onUpdate(ID_CONTEXT_HELP, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
}

void CMainFrame::registerPageRedrawCommands()
{
    // The map view takes Refresh and Clear Selection while it is shown; with
    // the page shown the frame does, and the page draws its maps afresh.
    onCommand(ID_VIEW_REFRESH, [this] {
        if (layoutShown()) {
            if (layoutView_) layoutView_->refreshPage();
        } else if (CKestrava3View* view = mapViewWnd()) {
            view->OnRefresh();
        }
    });
    onUpdate(ID_VIEW_REFRESH, [this](kv::framework::CmdUI& ui) { ui.Enable(mapViewWnd() != nullptr); });
    onCommand(ID_SELECTION_CLEAR, [this] {
        CKestrava3View* view = mapViewWnd();
        if (!view) return;
        if (!layoutShown()) {
            view->OnCmdMsg(ID_SELECTION_CLEAR);
            return;
        }
        view->ClearSelection();
        if (layoutView_) layoutView_->refreshPage();
    });
    // Whether there is a selection to clear is the map view's to say.
    onUpdate(ID_SELECTION_CLEAR, [this](kv::framework::CmdUI& ui) {
        CKestrava3View* view = mapViewWnd();
        if (!view || !view->OnUpdateCmdUI(ui)) ui.Enable(false);
    });
}

CKvDToolBar* CMainFrame::toolBar(int id) const
{
    for (CKvDToolBar* t : builtInToolBars())
        if (t->resourceId() == id) return t;
    return nullptr;
}

kv::app::RulerSplitter* CMainFrame::splitter(int group) const
{
    auto it = splitGroups_.find(group);
    return it == splitGroups_.end() ? nullptr : it->second;
}

QDockWidget* CMainFrame::createBar(int id, int captionId, const QString& fallback, Qt::DockWidgetArea area)
{
    QString caption = kv::app::LoadAppString(uint32_t(captionId));
    if (caption.isEmpty()) caption = fallback;
    auto* content = new QWidget;
    QDockWidget* d = createDockPane(id, caption, content, area);
    d->setAllowedAreas(Qt::AllDockWidgetAreas);
    return d;
}

int CMainFrame::OnCreate()
{
    titleText_ = caption_;
    SetTitle(titleText_);
    if (!OnCreateClient()) return -1;

    auto* menus = new CKvDMenuBar(*router(), this, &parts_.resources);
    bars_.setMenuBar(menus);
    setMenuBar(menus);
    if (!menus->RestoreOriginalstate()) return -1;

    const int order[] = {IDR_MAINFRAME, IDR_TOOLS_TOOLBAR, IDR_EDITOR_TOOLBAR, IDR_DRAW_TOOLBAR, IDR_GRAPHICS_TOOLBAR,
                         IDR_LAYOUT_TOOLBAR};
    for (int id : order) {
        auto* tb = new CKvDToolBar(id, *router(), this, &parts_.resources);
        if (!tb->RestoreOriginalstate()) return -1;
        bars_.addBuiltIn(tb);
        router()->watchWidget(tb);
    }
    // Docking: 139 with 127 left of it, 141 with 128 left of it at the top; 140 with 129 at the bottom.
    addToolBar(Qt::TopToolBarArea, toolBar(IDR_MAINFRAME));
    addToolBar(Qt::TopToolBarArea, toolBar(IDR_LAYOUT_TOOLBAR));
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolBar(IDR_TOOLS_TOOLBAR));
    addToolBar(Qt::TopToolBarArea, toolBar(IDR_EDITOR_TOOLBAR));
    addToolBar(Qt::BottomToolBarArea, toolBar(IDR_DRAW_TOOLBAR));
    addToolBar(Qt::BottomToolBarArea, toolBar(IDR_GRAPHICS_TOOLBAR));

    statusBar()->setObjectName(QStringLiteral("statusbar59393"));
    kv::framework::setControlId(statusBar(), AFX_IDW_STATUS_BAR);
    setStatusPanes(4);
    const double dpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    SetPaneWidth(1, int(dpi / 96.0 * 120));
    SetPaneWidth(2, int(dpi / 96.0 * 370));
    statusPane(3)->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    statusPane(3)->setFixedWidth(1 + 16);
    WatchCoordinateSystemPane();

    QDockWidget* mapPane = createBar(ID_PANE_MAP_CONTENTS, IDS_MAP, QStringLiteral("Map"), Qt::RightDockWidgetArea);
    QDockWidget* tablePane =
        createBar(ID_PANE_TABLE_CONTENTS, IDS_TABLE_SOURCE, QStringLiteral("Table Source"), Qt::RightDockWidgetArea);
    tabifyDockWidget(mapPane, tablePane);
    mapPane->raise();

    struct BarDef {
        int id;
        int caption;
        const char* fallback;
    };
    // The string table has no captions for these (only language packages do): English defaults stand in.
    const BarDef bars[] = {{ID_PANE_IDENTIFY, IDS_IDENTIFY_CAPTION, "Identify"},
                           {ID_PANE_SNAP_SETTING, IDS_SNAP_SETTING_CAPTION, "Snap Setting"},
                           {ID_PANE_VERTICES, IDS_VERTICES_CAPTION, "Vertices"},
                           {ID_PANE_ATTRIBUTES, IDS_ATTRIBUTES_CAPTION, "Attributes"},
                           {ID_PANE_IMAGE_ANALYZER, ID_PANE_IMAGE_ANALYZER, "Image Analyzer"}};
    for (const BarDef& b : bars) {
        QDockWidget* d = createBar(b.id, b.caption, QString::fromUtf8(b.fallback), Qt::LeftDockWidgetArea);
        d->hide();
        dialogBars_.push_back(d);
    }

    Q_EMIT framePanes().created(*this);
    installWorkspaceState();

    ApplyCommandTexts();
    LoadToolbarIcons(imageSize_, kPicturesOnly);
    {
        kv::framework::applyAccelerators(parts_.resources.own().accelerators(IDR_MAINFRAME), *router());
        // A key works only for a command some widget of the window carries:
        // the sketch's Move To, which only context menus show, is carried by
        // the window itself, so that F6 runs it as those menus say. (F2 and
        // Ctrl+Delete are carried by the map view alone, where the sketch is:
        // elsewhere in the window they are the panes' and lists' own keys.)
        addAction(router()->action(ID_SKETCH_MOVE_TO));
        // Without a caption of "AppName.txt" the frame names the product and its version.
        if (titleText_.isEmpty()) titleText_ = GetTitle() + QStringLiteral(" V") + GetProductVersion(true);
        const QString& title = titleText_;
        SetTitle(title);
        // The desktop adds the application's name to a caption that does not
        // end with it: the caption's own product name is that name.
        QGuiApplication::setApplicationDisplayName(title);
    }
    OnUpdateFrameTitle();
    router()->updateWatched();
    Q_EMIT partsCreated();
    takeUpDocument();
    return 0;
}

void CMainFrame::ApplyCommandTexts()
{
    const kv::framework::UiResources& resources = parts_.resources.own();
    for (auto it = router()->actions().cbegin(); it != router()->actions().cend(); ++it) {
        QAction* a = it.value();
        const int id = it.key();
        a->setStatusTip(GetMessageString(id));
        const QString tip = GetToolbarButtonToolTipText(id);
        if (a->text().isEmpty()) {
            const auto menuText = resources.menuTextOf(id);
            const auto buttonName = resources.buttonNameOf(id);
            const QString shortTip = tip.section(QLatin1Char('\n'), 1);
            a->setText(!shortTip.isEmpty() ? shortTip
                       : menuText          ? *menuText
                       : buttonName        ? *buttonName
                                           : QStringLiteral("Command %1").arg(id));
        }
        a->setToolTip(tip.isEmpty() ? QString(a->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) : tip);
        if (a->icon().isNull()) {
            const auto picture = CommandIconSet::pictureOf(id, imageSize_, QString(a->text()).section(QLatin1Char('\t'), 0, 0));
            a->setIcon(picture.icon);
            // Menus show real pictures only: the lettered stand-in marks a toolbar button.
            a->setIconVisibleInMenu(picture.source != CommandIconSet::Source::StandIn);
        }
    }
}

QString CMainFrame::GetMessageString(int id) const
{
    return kv::app::LoadCommandPrompt(uint32_t(id));
}

QString CMainFrame::GetToolbarButtonToolTipText(int id) const
{
    return kv::app::LoadAppString(uint32_t(id));
}

bool CMainFrame::OnCreateClient()
{
    kv::framework::Document* doc = &parts_.document;
    for (const auto& base : parts_.docManager.templates()) {
        auto* t = static_cast<CSDIDocTemplate*>(base.get());
        kv::framework::View* view = nullptr;
        if (t->group == -1) {
            view = t->createView(clientArea());
        } else {
            kv::app::RulerSplitter*& sp = splitGroups_[t->group];
            if (!sp) {
                sp = new kv::app::RulerSplitter(clientArea());
                kv::framework::setControlId(sp, 0);
                sp->hide();
            }
            view = t->createView(sp);
            if (!view) return false;
            sp->setPane(t->row, t->column, view);
            if (auto* ruler = qobject_cast<kv::app::RulerViewPlaceholder*>(view))
                ruler->vertical = (t->row == 1 && t->column == 0);
            if (auto* layout = qobject_cast<kv::app::LayoutViewPlaceholder*>(view)) {
                layoutView_ = layout;
                // The status bar follows the mouse over the page.
                connect(layout, &kv::app::LayoutViewPlaceholder::pagePointerMoved, this,
                        [this](QPoint at, double x, double y) { ShowCursorCoordinates(nullptr, at.x(), at.y(), x, y); });
            }
        }
        if (!view) return false;
        view->SetDocument(doc);
        kv::framework::setControlId(view, 0);
        view->hide();
        t->view = view;
    }
    SetActiveView(nullptr);
    if (parts_.docManager.templates().empty()) return false;
    const auto& first = parts_.docManager.templates().front();
    switchClientView(first->viewClass());
    CreateViewTools();
    return true;
}

void CMainFrame::CreateViewTools()
{
    mapView_ = GetActiveView();
    if (mapView_) mapView_->setAcceptDrops(true);
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    // The navigation command objects work on the map view's control.
    if (!fullExtent_) fullExtent_ = kv::com::tryCreateInstance<IUnknown>(kv::engine::CLSID_FullExtentCommand);
    if (!zoomPrev_) {
        zoomPrev_ = ComPtr<IUnknown>(static_cast<IToolbarItem*>(kv::com::make<CMyCmdZoomPrev>().get()));
        zoomNext_ = ComPtr<IUnknown>(static_cast<IToolbarItem*>(kv::com::make<CMyCmdZoomNext>().get()));
    }
    const ComPtr<ICommandTarget> hook = view->GetCommandTarget();
    for (const ComPtr<IUnknown>* command : {&fullExtent_, &zoomPrev_, &zoomNext_})
        if (auto item = command->query<IToolbarItem>()) item->attach(hook.get());
    pageLayout().setLayoutActiveMap(view->GetActiveMap().get());
}

void CMainFrame::BindToolsToActiveView(bool, bool)
{
    // The drawing tools and the contents panes come with the page layout and
    // the panes; the map view completes its own tools.
    if (CKestrava3View* view = mapViewWnd()) view->CompleteViewSetup();
}

bool CMainFrame::layoutShown() { return activeViewIs(&kv::app::LayoutViewPlaceholder::staticMetaObject); }

void CMainFrame::OnMapView()
{
    if (activeViewIs(&CKestrava3View::staticMetaObject)) return;
    // A drawing tool lets go of the page; the one chosen goes on drawing on the map.
    if (layoutView_) layoutView_->setDrawingTool(nullptr);
    switchClientView(&CKestrava3View::staticMetaObject);
    BindToolsToActiveView(false, false);
    if (const int tool = mapViewSettings().currentToolId; drawingToolCommand(tool)) OnDrawingTool(tool);
    if (CKestrava3View* view = mapViewWnd()) view->RefreshActiveView(0);
    for (auto* list : {&viewerWindows, &overviewWindows, &magnifierWindows}) list->showAll();
    automationEvents().fireEvent("ActiveViewChanged", nullptr, nullptr);
}

void CMainFrame::OnLayoutView()
{
    if (layoutShown()) return;
    ActivateLayoutView();
    automationEvents().fireEvent("ActiveViewChanged", nullptr, nullptr);
    parts_.document.SetModifiedFlag(true);
}

void CMainFrame::ActivateLayoutView()
{
    if (layoutView_) layoutView_->update();
    switchClientView(&kv::app::LayoutViewPlaceholder::staticMetaObject);
    // The page shows its rulers as its switch says, also when the switch was
    // turned while the map was shown.
    showLayoutRulers();
    // The map's tool does not follow the mouse into the page layout; after a
    // drawing tool Select Graphics is current on the page.
    if (CKestrava3View* view = mapViewWnd()) view->SetCurrentMapTool(nullptr);
    if (drawingToolCommand(mapViewSettings().currentToolId)) mapViewSettings().currentToolId = ID_DRAW_SELECT_GRAPHICS;
    BindToolsToActiveView(true, false);
    // The map windows work on the map view; they come back with it.
    for (auto* list : {&viewerWindows, &overviewWindows, &magnifierWindows}) list->hideAll();
}

void CMainFrame::OnRulers()
{
    if (!layoutView_) return;
    layoutView_->showRulers = !layoutView_->showRulers;
    showLayoutRulers();
}

void CMainFrame::FillExtensionMenuButton(ICommandBar* bar, QMenu* menuButton, IUnknown* hook,
                                         const ExtensionIconSource& icons)
{
    ::FillExtensionMenuButton(bar, menuButton, hook, extensionCommands_, *router(), icons);
}

void CMainFrame::ResetFrameForNewDocument(bool keepToolbars)
{
    startInLayoutView = false;
    if (!keepToolbars) {
        // New graphics of the next document start from the default styles,
        // not from the last document's. After a template was applied (toolbars
        // kept) the styles are the template's and stay.
        graphicStyles().CreateDefaultSymbols();
        // The extension toolbars go with the document; their ids start again at 11256.
        extensionCommands_.clear();
        RemoveUserToolBars(false);
        for (CKvDToolBar* t : builtInToolBars()) t->RestoreOriginalstate();
        InstallMapScaleBox();
        Q_EMIT toolbarsReset(false);
        if (QDockWidget* d = dockPane(ID_PANE_MAP_CONTENTS)) d->setWindowTitle(kv::app::LoadAppString(IDS_MAP));
        if (QDockWidget* d = dockPane(ID_PANE_TABLE_CONTENTS)) d->setWindowTitle(kv::app::LoadAppString(IDS_TABLE_SOURCE));
    } else {
        Q_EMIT toolbarsReset(true);
    }
    Q_EMIT framePanes().reset(*this);
    HideToolWindows();
}

void CMainFrame::HideToolWindows()
{
    for (QDockWidget* d : dialogBars_)
        if (d->isVisible()) d->hide();
    for (auto* list : {&viewerWindows, &overviewWindows, &magnifierWindows}) list->destroyAll();
}

bool CMainFrame::CloseUnlessCancelled()
{
    if (!startupFinished) {
        closeAfterStartup = true;
        return false;
    }
    if (automationServer().clientsCancelExit()) return false;
    // The frame's own close step: the document asks to save its changes and,
    // when it lets the frame close, has it store its state.
    return FrameWnd::OnClose();
}

bool CMainFrame::OnClose()
{
    if (g_inClose) return false;
    g_inClose = true;
    const bool close = CloseUnlessCancelled();
    g_inClose = false;
    return close;
}

void CMainFrame::OnDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    // The Customize dialog closes first: it hands the bars back to the frame.
    delete customizeDialog_.data();
    setCustomizing(false);
    // The map windows work on the map view: they go before it.
    for (auto* list : {&viewerWindows, &overviewWindows, &magnifierWindows}) list->destroyAll();
    Q_EMIT framePanes().frameDestroyed(*this);
    pageLayout().resetLayout();
    RemoveUserToolBars(true);
    // The extensions stop after their bars went, before the view they work with.
    Q_EMIT extensionsToStop();
    extensionCommands_.clear();
    // The command objects let go of the map view, then go.
    for (ComPtr<IUnknown>* command : {&fullExtent_, &zoomPrev_, &zoomNext_}) {
        if (auto item = command->query<IToolbarItem>()) item->detach();
        *command = nullptr;
    }
    if (CKestrava3View* view = mapViewWnd()) {
        const ComPtr<IMap> shown = view->controlMap();
        view->ResetMapFrames(-1);
        view->setActiveIndex(0);
        if (auto layers = shown.query<ILayerGroup>()) layers->removeAll();
        SetActiveView(nullptr, false);
    }
    // The map view and the document reach this frame no more.
    Q_EMIT partsDestroyed();
}
