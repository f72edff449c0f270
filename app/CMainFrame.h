#pragma once
// The main frame: menu bar, six toolbars, status bar, the two contents panes
// and five dialog bars as docking panes, and the client area holding the map
// view and the page layout (one shown at a time).
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/CKvDToolBar.h"
#include "app/ExtensionBarHost.h"
#include "app/ExtensionMenuButton.h"
#include "app/PlaceholderViews.h"
#include "app/FrameBars.h"
#include "app/ProgramHelp.h"
#include "app/ProgramParts.h"
#include "common/xml/XmlTypes.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "platform/com/Unknown.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ToolWindowList.h"

#include <QAction>
#include <QComboBox>
class QDockWidget;
class ExtensionPanels;
class CExtToolBar;
class CExtToolBarMenuButton;
class CKvDMenuBar;
class CKvDToolBar;
class CKestrava3View;
class CMyCmdZoomPrev;
class CMyCmdZoomNext;
struct IEnvelope;
struct IDisplay;
struct ISpatialReference;
namespace kv::framework {
class CmdUI;
}

// The name of a new map frame: the base name, or the base name followed by 2,
// 3 ... when the frames met in order while looking carry the candidate.
QString NextMapFrameName(const QString& base, const std::vector<QString>& names);

// "EPSG : 3035" for a system with an authority, else its name; empty for none.
QString FormatCoordinateSystemLabel(ISpatialReference* sr);

class CGraphicTool;
struct DrawingToolSet;

class CMainFrame : public kv::framework::FrameWnd, public ExtensionBarHost {
    Q_OBJECT
public:
    // The frame works with the program's parts the application lends it;
    // caption: the caption of "AppName.txt", empty for the product's name and version.
    CMainFrame(const ProgramParts& parts, const QString& caption);
    ~CMainFrame() override;

    const ProgramParts& programParts() const { return parts_; }
    // The frame's caption, as chosen when the frame was made.
    const QString& titleText() const { return titleText_; }

    // Builds bars, panes and the client area, restores the arrangement of the
    // bars the user left at the last exit and takes up the document of the
    // program's parts (its map view, its reset and its closing); 0, or -1
    // when a part failed.
    int OnCreate();
    bool OnCreateClient();
    void OnDestroy();

    // --- The client area shows the stand-alone map view or the page layout's
    // splitter group (ViewSwitching.cpp): the view of a class is shown and
    // made active; whether the active view is of a class (or derived from
    // it); the page's rulers as its switch says.
    void switchClientView(const QMetaObject* cls);
    bool activeViewIs(const QMetaObject* cls);
    void showLayoutRulers();

    void OnMapView();
    void OnLayoutView();
    void ActivateLayoutView();
    void OnRulers();
    // Whether the page layout is the view shown.
    bool layoutShown();
    // File > Export Map: asks for a file and its options and exports the
    // page (when it is shown) or the map view; the new file is then opened.
    void OnExportMap();
    // Exports the page layout or the map as the map view shows it to path,
    // off the interface thread with progress and Cancel; failures are
    // reported. True when the file was written.
    bool ExportMap(bool layout, const QString& path, int dpi, bool worldFile, int bitsPerPixel, int compression,
                   int quality, bool grayscale);
    // The export that automation clients ask for (of the map view, of the
    // page, of the exporter): 24 bits, no world file, no compression, JPEG
    // quality 90. Nothing is shown: false with the reason in message when no
    // file was written.
    bool AutomationExportMap(bool layout, const QString& path, int dpi, bool grayscale, QString& message);
    void BindToolsToActiveView(bool layout, bool skipHooks);
    void CreateViewTools();
    void ResetFrameForNewDocument(bool keepToolbars);
    // Hides the docking tool panes and empties them, and closes every open
    // map viewer, overview and magnifier window (each list last first).
    void HideToolWindows();
    // The open map viewer, overview and magnifier windows: shown with the map
    // view, hidden while the page layout is shown.
    kv::framework::ToolWindowList viewerWindows;
    kv::framework::ToolWindowList overviewWindows;
    kv::framework::ToolWindowList magnifierWindows;
    bool CloseUnlessCancelled();

    // Status prompt of a command: its string up to the first line feed.
    QString GetMessageString(int id) const;
    // Tooltip of a toolbar button: the whole string of the command.
    QString GetToolbarButtonToolTipText(int id) const;
    void SetStatusText(const QString& text) { SetPaneText(0, text); }
    // Pane 1: the label of the shown map's coordinate system.
    void ShowCoordinateSystemName();
    // Clicks on pane 1 and on the Go To XY icon of pane 3.
    void WatchCoordinateSystemPane();

    // --- Cursor coordinates (pane 2).
    // Screen position and the map position in the active map frame's display
    // unit (degrees converted from the map's system through the given display,
    // or the map view's when none is given); while the page layout is shown,
    // x and y are a page position in millimetres shown in the layout's page unit.
    void ShowCursorCoordinates(IDisplay* display, int screenX, int screenY, double x, double y);

    // --- Help: Help Topics, What's This? and F1 in the program's dialogs
    // (the frame's Help commands go to it; it is the dialogs' DialogHelp).
    ProgramHelp& help() { return help_; }

    // The image analysis pane reports whether each of its buttons can be
    // pressed; the commands of the same identifiers (the 500 from the image
    // analyzer's settings button) in menus and toolbars follow. Before the
    // first report they keep their own state.
    void SetImageAnalyzerCommandState(int id, bool enabled);

    // Window > Map Content (ID_WINDOW_MAP_CONTENT) and Table Content: shows the pane or hides it.
    void OnShowPane(int id);
    // Applies the texts of the current language to actions, bars and panes.
    void ApplyCommandTexts();

    CKestrava3View* mapViewWnd() const;

    // Frame navigation (fixed zoom, full / previous / next extent).
    void OnFixedZoom(int id);
    void OnZoomExtent(int id);
    void OnUpdateZoom(kv::framework::CmdUI& ui);
    double StepFixedScale(int direction, double current);
    // Shows an extent in the map view (keeping the scale under Pan or for the
    // Pan command ID_PAN), or, without one, lets the page layout follow the
    // map when asked.
    void ApplyMapCoordinateSystem(IEnvelope* extent, bool updateLayout, int id);
    bool IsNavigationEnabled(int id);
    // The next map frame becomes active (after the last the first); with one
    // frame, the map view and the page layout take turns.
    void ActivateNextMapFrame();
    void OnAddLayer();
    // Files dropped on the map view or the frame: one ".kvd" opens as the
    // document; other files are added to the active map. 0 nothing added, 1
    // data added, 2 the document file handed on to be opened (documentFileDropped:
    // the application opens it and tells the user when it cannot).
    int OpenDroppedFiles(const QStringList& paths);
    // The map's context menu at a screen point: its commands are the frame's
    // and the map view's, enabled as their update handlers say.
    void ShowMapContextMenu(const QPoint& globalPos, int menuId);
    // The Map Scale box (ID_MAP_SCALE).
    void OnUpdateMapScale(kv::framework::CmdUI& ui);
    void OnMapScaleChange();
    void OnMapScaleDropDown();
    QComboBox* mapScaleBox() const { return scaleBox_; }
    void InstallMapScaleBox();
    // After a drawing: the Map Scale box shows the map's scale.
    void UpdateMapScaleBox();
    // The Layout toolbar's zoom box (the page-layout view answers it).
    void InstallLayoutScaleBox();
    const QString& cachedScaleText() const { return cachedScaleText_; }
    CMyCmdZoomPrev* zoomPrevCommand() const;
    CMyCmdZoomNext* zoomNextCommand() const;

    // Appends the commands of an extension's command bar to a menu button;
    // their ids come from the frame's extension command list.
    void FillExtensionMenuButton(ICommandBar* bar, QMenu* menuButton, IUnknown* hook,
                                 const ExtensionIconSource& icons = {});
    ExtensionCommandList& extensionCommands() { return extensionCommands_; }

    // Extension bars. Toolbars and menus are made while extensions load, with
    // bar ids from 11001; panels (ExtensionPanels) on an extension's request,
    // with the next bar id or the first freed one. Each returns 1 when the bar
    // was made, else 0.
    int AddExtensionMenu(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId) override;
    int CreateExtensionToolBar(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId) override;
    int AddExtensionButtons(CExtToolBar* toolbar, ICommandBar* bar, IUnknown* hook);
    // Docks the extension toolbars hidden at their default place.
    int DockExtensionToolBars();
    // Puts the extension menus into the menu bar: each in place of a stored
    // one of its extension, new ones at the end; stored ones of extensions
    // gone are removed. 1 when there are extension menus.
    int UpdateExtensionMenus();
    // Takes the extension menus away and, with the flag, the extension
    // toolbars and panels too (their command ids then start again at 11256).
    void RemoveUserToolBars(bool includeExtensions);
    const std::vector<CExtToolBar*>& extensionToolBars() const { return extToolBars_; }
    const std::vector<CExtToolBarMenuButton*>& extensionMenus() const { return extMenus_; }
    // The docking panes extensions asked for, which the frame keeps as a part.
    ExtensionPanels& extensionPanels() { return *panels_; }
    unsigned nextBarId() const { return nextBarId_; }
    // Bit 1: an extension menu was built; bit 2: an extension toolbar.
    int extensionFlags() const { return extFlags_; }
    // The picture of an extension command (none when it has none).
    ExtensionIconSource extensionIcons;
    // Extension commands (ids 11256 to 12999): the command of an id (none for
    // an id not handed out in this load), forgetting them all (their ids keep
    // counting), running one and the state of its button.
    kv::com::ComPtr<IKvCommand> GetExtensionCommand(int id) const;
    void ClearExtensionCommands() override;
    void OnExtensionCommand(int id);
    void OnUpdateExtensionCommand(kv::framework::CmdUI& ui);
    // Scratch storage for a bar's docking state while saved bars are read.

    // Workspace state: the look of the bars and panes in the "Template"
    // element of a document or template. Loading hands the element on to
    // LoadWorkspaceState; writing fills it. A null element does nothing.
    void SaveWorkspaceState(XmlNode w, bool loading, bool redraw);
    // Applies a workspace state. Redraw false leaves the frame not painting
    // until RedrawAfterWorkspaceRead (a document being opened).
    void LoadWorkspaceState(XmlNode w, bool redraw);
    void RedrawAfterWorkspaceRead();
    // The look stored with a document: written whole; read only when the
    // user's settings say documents bring their look (else the toolbar
    // options return to their defaults).
    void SerializeDocumentWorkspace(XmlNode w, bool loading);
    // A new document: the bars are reset and take the start-up template's look.
    void ApplyStartupTemplate();
    // Applies a template file: 1 when its root element is "Template", else 0
    // and the frame is unchanged (the reason in *error when the file exists
    // but does not read as XML or is no template).
    int LoadTemplateWorkspace(const QString& path, QString* error = nullptr);
    // Reset: the three toolbar options back to tooltips and shortcut keys on,
    // large icons off. Otherwise the options take effect on the bars and go
    // to the profile. 1 when the large-icon mode changed.
    int ApplyToolbarParameters(bool reset);
    // Copies the stored toolbar parameters of a profile section into the
    // options; 0 when the section has none.
    int CaptureToolbarParameters(const std::string& section);
    bool showTooltips = true;
    bool showShortcutKeys = true;
    bool largeIcons = false;
    // The two tooltip options as last applied to the bars.
    bool tooltipsShownOnBars() const { return !tooltipsSwitchedOff_; }
    bool shortcutKeysShownOnBars() const { return shortcutKeysShown_; }
    // The docking layout read last (applied once the bars are read) and
    // whether it proved unusable.
    QByteArray pendingDockLayout;
    bool dockLayoutUnusable = false;
    // The last workspace state read held a docking layout that was refused as damaged.
    bool dockLayoutDamaged = false;
    // A command that accelerators and saved layouts may name.
    bool IsCommandPermitted(int id) const;
    // Every toolbar of the frame (the menu bar is none), in creation order.
    QList<QToolBar*> allToolBars() const;
    // A new user-defined toolbar with the next free id of 59432..59441,
    // docked at the top; none when all ten are in use.
    QToolBar* OnToolbarCreateNew(const QString& name);
    // File > Template Manager...
    void OnTemplateManager();

    // --- Toolbar icon sets.
    // Chooses the icon size (0: from the screen's pixels per inch), gives every
    // command its picture of that size (the icon theme's or the program's own
    // drawing, then the icon file beside the program), refreshes the pictures
    // extension commands supply and sizes the bars and the menu font to match.
    // Mode kPicturesOnly neither records the size nor resizes anything.
    // Returns the size used.
    int LoadToolbarIcons(int size, int mode);
    static constexpr int kPicturesOnly = 9999;
    // 16, 20, 24 or 32 pixels for a screen's logical pixels per inch, with the
    // screen scale (1.0, 1.25, 1.5 or 2.0) in *scale.
    static int IconSizeForDpi(double dpiX, double* scale);
    // The button size for an icon size: the icon and 6 pixels of frame per scale.
    static int ToolbarButtonSize(int iconSize, double scale) { return int(iconSize + scale * 6); }
    double screenScaleFactor() const { return screenScale_; }
    // The size of the command pictures now held, and the size last recorded (0 before the first).
    int commandImageSize() const { return imageSize_; }
    int appliedIconSize() const { return appliedIconSize_; }

    // --- Drawing tools and the Draw toolbar.
    // Makes the drawing tool of a command the current tool of the view shown
    // (the map's, or the page layout's).
    void OnDrawingTool(int id);
    // Whether the command is one of the drawing tools that have a tool object.
    static bool drawingToolCommand(int id);
    void OnUpdateDrawingTool(kv::framework::CmdUI& ui);
    // The default styles of new graphics.
    CGraphicTool& graphicStyles();
    // The tool object of a drawing command (none for a command without one).
    kv::com::ComPtr<IUnknown> drawingTool(int id);

    // --- Further frame commands.
    // Edit > Insert > Map Frame...
    void OnInsertMapFrame();

    CKvDMenuBar* menuBarWnd() const { return bars_.menuBar(); }
    CKvDToolBar* toolBar(int id) const;
    // The program's own six toolbars, in creation order.
    const std::vector<CKvDToolBar*>& builtInToolBars() const { return bars_.builtIn(); }
    // The bars as the windows the frame opens work on them.
    FrameBars& bars() { return bars_; }

    // --- Customisation (the frame's toolbars: allToolBars above).
    // A new empty user-defined toolbar named `name`, docked at the top, with
    // the id asked for (ID_USER_TOOLBAR_FIRST to _LAST) or, for 0, the first free one; null
    // when that id is taken or outside the range, or all ten exist.
    CKvDToolBar* CreateUserToolBar(const QString& name, int id = 0);
    void DeleteUserToolBar(QToolBar* bar);
    static bool IsUserToolBarId(int id);
    // Removes the user-defined toolbars and empties UserCommandList (part of
    // RemoveUserToolBars).
    void RemoveUserDefinedToolBars();
    // Whether a button of some toolbar shows the command.
    bool commandOnToolBar(int id) const;
    // For every user command up to LastUserCommandId shown on a toolbar,
    // makes its object in UserCommandList when it has none (of the kind of
    // the first button that shows it).
    void RebuildCustomButtons();
    // While customising, toolbar buttons are dragged instead of run, and the
    // toolbars and the menu bar take dropped commands.
    void setCustomizing(bool on);
    bool customizing() const { return bars_.customizing(); }
    // Tools > Customize...: after the customisation lock lets it through,
    // opens the Customize dialog beside the frame (or brings it forward).
    void OnCustomize();
    // The bars' context menu: the toolbars and panes to show or hide, then "Customize...".
    QMenu* createPopupMenu() override;
    class CDlgCustomize* customizeDialog() const;
    class ToolbarCustomizer* customizer() const { return bars_.customizer(); }
    QWidget* mapView() const { return mapView_; }
    kv::app::LayoutViewPlaceholder* layoutView() const { return layoutView_; }
    kv::app::RulerSplitter* splitter(int group) const;
    std::map<int, kv::app::RulerSplitter*>& splitGroups() { return splitGroups_; }

    // Until the program has finished starting, a close is not carried out
    // under the start-up's feet but noted (closeAfterStartup) and carried
    // out once it has.
    bool startupFinished = false;
    bool closeAfterStartup = false;
    bool startInLayoutView = false;
    bool closingFlag = false;

Q_SIGNALS:
    // The frame was made: the program lends it what the document asks of the
    // frame's look and dialogs, and the extensions reach it from now on.
    void partsCreated();
    // The map view is about to be wired into the frame: the map view, the
    // document and the subsystems reach this frame from now on.
    void mapViewReady();
    // A document reset took the previous extensions' bars away: the
    // application loads the extensions again, handing their bars to `bars`.
    void extensionsDue(ExtensionBarHost& bars);
    // The frame is closing and has stored the arrangement of its bars: the
    // application stores its settings and writes everything out now, while
    // the frame can still tell the user when that fails.
    void settingsDue();
    // The extension bars went while the frame is destroyed; the extensions
    // are to stop now, before the view they work with goes.
    void extensionsToStop();
    // A new document's bars were restored (false), or a template's bars were
    // kept with the drawing styles it brought (true): the controls on the
    // bars catch up.
    void toolbarsReset(bool templateKept);
    // The frame's parts are gone: what the program lent the frame is to be taken back.
    void partsDestroyed();
    // OK or Apply of the Options sheet stored the settings.
    void optionsApplied();
    // The Customize dialog set another language in the settings (used from the next start).
    void languageChosen();
    // A document file was dropped on the frame or the map view: the application opens it.
    void documentFileDropped(const QString& path);

protected:
    bool OnClose() override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ProgramParts parts_;
    FrameBars bars_;
    ProgramHelp help_;
    const QString caption_;
    QString titleText_;
    // The export proper: false with the reason in message (empty when cancelled).
    bool exportPicture(bool layout, const QString& path, int dpi, bool worldFile, int bitsPerPixel, int compression,
                       int quality, bool grayscale, QString& message);
    void registerCommands();
    void registerExtensionCommands();
    void registerDrawingCommands();
    void registerInsertMapFrame();
    void registerPageRedrawCommands();
    void installWorkspaceState();
    // The frame's reactions to the program's moments (FrameProgramMoments.cpp).
    void followProgramMoments();
    // The map view's commands and hooks, once the document holds the view.
    void WireMapView();
    // After a document was opened or made new: the view starts afresh.
    void OnDocumentLoaded();
    void restoreBarArrangement();
    void saveBarArrangement();
    void takeUpDocument();
    void onDocumentReset(bool firstReset);
    void onDocumentClosing(kv::framework::FrameWnd* closing);
    void onStartupFinished();
    void onDocumentOpened(bool opened);
    // The first new document of the run starts from the bars the user left at
    // the last exit (read once; its start-up template still decides over them).
    void readProfileWorkspaceOnce();
    bool profileWorkspaceRead_ = false;
    QDockWidget* createBar(int id, int captionId, const QString& fallback, Qt::DockWidgetArea area);

    QPointer<QWidget> customizeDialog_;
    std::map<int, kv::app::RulerSplitter*> splitGroups_;
    QPointer<QWidget> mapView_;
    QPointer<kv::app::LayoutViewPlaceholder> layoutView_;
    std::vector<QDockWidget*> dialogBars_;
    bool destroyed_ = false;
    // Map positions to longitude and latitude for the degree readouts; false
    // when there is no display to tell the map's system.
    bool ToGeographic(IDisplay* display, double& x, double& y);
    kv::com::ComPtr<ICoordinateConverter> geographicConverter_;
    void InstallHelpCommands();
    void InstallShowPaneCommands();
    void InstallImageAnalyzerCommandStates();
    std::vector<uint8_t> imageAnalyzerStates_;  // 500 flags once reported
    QPointer<QComboBox> scaleBox_;
    QPointer<QAction> scaleBoxAction_;
    QPointer<QAction> layoutScaleAction_;
    QString cachedScaleText_;
    double lastFixedScale_ = -1;
    kv::com::ComPtr<IUnknown> fullExtent_, zoomPrev_, zoomNext_;
    ExtensionCommandList extensionCommands_;
    std::vector<CExtToolBarMenuButton*> extMenus_;
    std::vector<CExtToolBar*> extToolBars_;
    unsigned nextBarId_ = 11000;
    // A child of the frame (the application object given to extensions
    // holds it guarded), made with the frame.
    ExtensionPanels* panels_;
    int extFlags_ = 0;
    QObject* tooltipFilter_ = nullptr;
    // The tooltips switch as last applied to the bars.
    bool tooltipsSwitchedOff_ = false;
    bool shortcutKeysShown_ = true;
    bool shownOnce_ = false;
    // Toolbar icon sets: the screen scale, the size of the pictures held and the size recorded.
    double screenScale_ = 1.0;
    int imageSize_ = 16;
    int appliedIconSize_ = 0;
    // The drawing tools and the default styles (made on first use).
    std::shared_ptr<DrawingToolSet> drawing_;
};
