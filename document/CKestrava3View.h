#pragma once
// The map view: owns the document's map frames (one active, shown by the
// map display), follows the layers added to and removed from every map, and
// tells the open tool windows about it through the private messages.
#include <QCursor>
#include <QImage>
#include <QLine>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "document/CMapFrameData.h"
#include "document/EventSink.h"
#include "document/MapViewSettings.h"
#include "engine/control/ICommands.h"
#include "engine/control/IMapCtrl.h"
#include "engine/carto/IRasterLayer.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowTimers.h"
#include "resources/ids/Ids.h"

class CKestrava3Doc;
class MapEditState;
class MapFullExtent;
class MapResizeFit;
class MapScrollBars;
class MapTips;
class MapViewFollowers;
class MapViewPrinting;
class MapMiddlePan;
class MapTemporaryTools;
class MapViewerLoan;
class MapWindowTools;
struct IGraphicsLayer;
struct ISnapEnvironment;
struct IMapElement;
class QPainter;
class QScrollBar;
class QWheelEvent;
class MapViewEventSink;
namespace kv::engine {
class MapCtrlEventSink;
}
class MapWheelZoom;

// FindFileGeodatabaseFolder: whether path is, or lies inside, a file
// geodatabase folder; folder and the inner path ("/roads") come back.
bool FindFileGeodatabaseFolder(const QString& path, QString& folder, QString& innerPath);

class CKestrava3View : public kv::framework::View {
    Q_OBJECT
public:
    enum : int {
        kLayerChangeTimer = 2031,
        kSelectionCountTimer = 142,
        kTimerDelayMs = 250,
        kWheelTimer = 333,
        kWheelDelayMs = 333,
        kMapTipTimer = 1001,
        kMapTipDelayMs = 800,
        // Never set as a window timer: the map contents pane calls OnTimer with
        // it after removing layers.
        kDeferredWorkTimer = kv::ids::IDT_VIEW_DEFERRED_WORK,
    };

    explicit CKestrava3View(QWidget* parent = nullptr);
    ~CKestrava3View() override;

    CKestrava3Doc* document() const;
    // Marks the document as changed (it then asks to be saved before it goes).
    void SetDocumentModified() const;

    // What the hosted map control shows: its current map and its display.
    kv::com::ComPtr<IMap> controlMap() const { return controlMap_; }
    void setControlMap(IMap* map);
    kv::com::ComPtr<IDisplay> controlDisplay() const { return controlDisplay_; }
    kv::com::ComPtr<IMapCtrl> mapControl() const { return mapCtrl_; }
    kv::com::ComPtr<ICommandTarget> GetCommandTarget() const { return cmdTarget_; }
    // The display the view's tools work on: a map viewer's while it is lent
    // the view, the map control's own otherwise.
    kv::com::ComPtr<IDisplay> GetDisplay() const;
    kv::com::ComPtr<IDisplayTransformation> displayTransformation() const;
    // The map control's own transformation, also while a viewer is lent the
    // view: what the main map shows, and what its zooms, scroll bars and
    // scale box read and change.
    kv::com::ComPtr<IDisplayTransformation> mapControlTransformation() const;

    // The built-in tools and the control's event sink, each made once; the
    // frame calls it again whenever it binds its tools to the shown view.
    void CompleteViewSetup();
    // Tools and the current tool.
    void SelectBuiltInTool(int id);
    void OnUpdateBuiltInTool(kv::framework::CmdUI& ui);
    void SetCurrentMapTool(IKvCommand* command);
    kv::com::ComPtr<IUnknown> builtInTool(int id) const;
    // The edit state: the geometry editor (the view's edit sketch, made with
    // the view's tools and emptied when a new document starts), the edit
    // environment and the current sketch or construction tool.
    MapEditState& editState() { return *editState_; }
    const MapEditState& editState() const { return *editState_; }
    // Asked by the update handlers: false when a fixed scale (or a fixed
    // extent) on the active frame forbids the navigation command.
    bool IsNavigationEnabled(int id);

    // Drawing and refresh.
    void RefreshActiveView(int flags = 0);
    // F5 also measures the map again (its data may have grown).
    void OnRefresh()
    {
        ForgetFullExtent();
        RefreshActiveView(0);
    }
    void PrepareDraw();
    void AfterDraw();
    // Clips the last drawing to the active frame's mask: the map shows inside
    // its rings, the map's background outside them.
    void ApplyMask();
    // After the control's window painted: automation clients hear of it once
    // the map drawn there is finished.
    void OnMapWindowPainted();
    bool mapDrawn() const { return mapDrawn_; }
    int finishedDraws() const { return finishedDraws_; }
    int cancelledDraws() const { return cancelledDraws_; }

    // Printing: the active map fitted to the page, and the print job of
    // automation clients (which ends with the view).
    MapViewPrinting& printing() { return *printing_; }

    // Navigation helpers.
    void PanToPoint(double x, double y);
    void ZoomToExtent(const WKSEnvelope& extent, bool margin);
    // Shows the geometry's envelope (projected into the map's system), with a
    // thirtieth of the window as margin when asked; a point is centred on and
    // zoomed in on instead.
    void ZoomToGeometry(IGeometry* geometry, bool margin);
    // One feature's shape on the map (ViewFeatureNavigation.cpp): the geometry
    // in the active map's system (itself when either has none), the map
    // centred on a point given in any system, and the shape flashed on the
    // map window for a moment.
    kv::com::ComPtr<IGeometry> InActiveMapSystem(IGeometry* geometry);
    void PanToPoint(IPoint* point);
    void FlashFeatureShape(IGeometry* geometry, int milliseconds);
    // Full extent: the frame's user-defined full extent, else the map's; else
    // the control's own full extent.
    void FullExtent();
    // The first two of those, else the extent of the map's graphics; false
    // (nothing done) when there is none.
    bool ZoomToTargetExtent();
    void FixedZoom(double factor);
    void OnFixedZoomAtPoint(int id);
    void setRightPressPoint(QPoint p) { rightPress_ = p; }

    // Identify (ViewIdentify.cpp): the Identify tool's press-to-release
    // rectangle (flags bit 0: Shift, append), and a point such as the
    // context menu's right click.
    void IdentifyWithTool(int flags, const QRect& pixels);
    void IdentifyAtPoint(int flags, int x, int y);
    // A right-button release on the map at a point of the control: its
    // context menu, whose commands act at the right press point.
    void ShowContextMenu(QPoint devicePoint);

    // Mouse wheel zoom: one step per call (delta > 0 forward); the zoom is
    // committed kWheelDelayMs after the last step.
    void OnMouseWheel(int delta, bool ctrl, QPoint cursor);
    void CommitWheelZoom();
    bool wheelPending() const;
    double wheelFactor() const;

    // Scroll bars (identifiers 101 horizontal, 102 vertical).
    void UpdateScrollBars();
    // The active map's full extent as the scroll bars measure it: kept until
    // a layer is added or removed, another map is shown, its system changes
    // or a refresh asks for it again. Empty when the map has no extent.
    WKSEnvelope ActiveMapFullExtent();
    void ForgetFullExtent();
    void OnToggleScrollBars();
    bool scrollBarsShown() const;
    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    void OnScroll(bool vertical, int code, int trackPos = 0);

    // Size change: lays out the control and the bars, then arranges for the
    // next drawing to keep the shown extent ("resizeview" 0) or the scale (1).
    void OnSize();
    bool fitPending() const;

    // Before a layer leaves its map: the pending edits of its data are saved
    // or discarded as the user says; 0 when the user cancelled. Without an
    // edit session there is nothing to ask and the answer is to go on.
    int SaveEditsPrompt(IMap* map, IMapLayer* layer, int a, int b, int c);

    // Adding data.
    bool AddDataFileToMap(IUnknown* map, const QString& path, bool refresh, QString* reason = nullptr);
    bool AddLayersFromDialog(ILayerGroup* group);
    // A layer of the first class of path (of a file geodatabase's folder:
    // its group layer with all its classes); none with the reason, or with
    // *cancelled set when the user stopped the reading.
    kv::com::ComPtr<IMapLayer> openDataSource(const QString& path, QString* reason, bool* cancelled = nullptr);
    // The renderer the next raster layer added takes (once) instead of its own.
    void setPendingRasterRenderer(kv::com::ComPtr<IRasterRenderer> renderer) { pendingRasterRenderer_ = std::move(renderer); }
    // The folder Add Data opens in: where the last chosen data lay.
    const QString& lastAddDataFolder() const { return lastAddDataFolder_; }

    // Temporary navigation keys and the shortcuts of the map (navigation,
    // scrolling, Ctrl+Tab to the next map frame).
    void OnMapKeyDown(int key, int shift);
    void OnMapKeyUp(int key, int shift);
    // A middle-button press: a click pans to the point, a drag moves the map
    // with the mouse (the picture follows until the release).
    void OnMiddleButtonDown(QPoint press);

    // Frame list.
    kv::com::ComPtr<IMap> GetActiveMap();
    kv::com::ComPtr<IMap> GetMapFrameMap(int index) const;
    // -99: the active frame (an invalid active index raises E_INVALIDARG).
    CMapFrameData* GetMapFrame(int index) const;
    int FindMapFrameIndex(IMap* map) const;
    static CMapFrameData* FindMapFrameById(CKestrava3View* view, int32_t id);
    bool IsActiveMap(IMap* map) const;
    int AddMapFrame(IMap* map, bool newFrame);
    int ActivateMapFrame(IMap* map, bool notify);
    // The index the frame had; -1 unknown map, -2 the last frame, -3 the user
    // cancelled saving the edits of its session.
    int RemoveMapFrame(IMap* map);
    int MoveMapFrame(IMap* map, IMap* target);
    void ResetMapFrames(int keep);
    int SyncActiveFrame(int mode);
    void SyncFrameDeviceFrames();
    // Numbers the frames 1..n for one save (layout elements refer to them).
    void AssignMapIds();
    void SerializeMapFramesXml(XmlNode maps, bool loading);
    // Reading "Maps" in two steps, so a document is read whole before it is
    // shown: the frames of its "MapFrame" children read into new objects (a
    // frame without a map is left out; content that cannot be read raises),
    // then taken into the list around the frame of the control's map.
    std::vector<std::unique_ptr<CMapFrameData>> ReadMapFrames(XmlNode maps);
    void TakeMapFrames(int active, std::vector<std::unique_ptr<CMapFrameData>> read);
    void ResetForNewDocument();
    int frameCount() const { return static_cast<int>(frames_.size()); }
    int activeIndex() const { return activeIndex_; }
    void setActiveIndex(int i) { activeIndex_ = i; }

    // Feature selection on the map (ViewSelection.cpp). method: a selection
    // combination code, or -1 for the one of the interactive selection mode;
    // click: one feature is picked, on the first layer that has one under it;
    // editedLayersOnly: only layers in an edit session that are drawn now
    // take part (a new selection clears the others), and a click looks at
    // editTarget (when given) before the other layers. Neither redraws: the
    // callers do.
    void SelectFeaturesByShape(IGeometry* shape, int method, bool click, bool editedLayersOnly = false,
                               IUnknown* editTarget = nullptr);
    // The Select Features tool's press-to-release rectangle in device pixels;
    // shift keeps what is selected (method 3).
    void SelectFeaturesByClickOrBox(const QRect& pixels, bool shift, bool editedLayersOnly = false,
                                    IUnknown* editTarget = nullptr);
    // The layers of the active map that the view draws now: visible, in
    // visible groups, within their scale ranges (and their groups').
    std::vector<kv::com::ComPtr<IMapLayer>> DrawnLayers();
    // Clears the selection of every feature layer and raster table of the active map.
    void ClearSelection();
    // The feature layers of the active map, group layers walked: those with a
    // selection, else with editableOnly those that can be edited, else all.
    void CollectFeatureLayers(std::vector<kv::com::ComPtr<IFeatureLayer>>& out, bool selectedOnly, bool editableOnly,
                              bool includeHidden);
    // The envelope of every selected feature of the active map in its system; none without a selection.
    kv::com::ComPtr<IEnvelope> GetSelectionEnvelope();
    // The number of selected features the update handlers show; -1: count again.
    int selectedCount() const { return selectedCount_; }
    void forgetSelectedCount() { selectedCount_ = -1; }

    // The map tips shown where the pointer rests over the map.
    MapTips& mapTips() { return *mapTips_; }

    // The map image and what is drawn over it (ViewMapImage.cpp).
    // The rings of the active frame's mask in device points (empty: no mask).
    QPainterPath CreateMaskRegion();
    // The map as shown, drawn afresh on its background and clipped by the mask.
    QImage RenderMapImage();
    void OnCopyToClipboard();
    // An arrow triangle pointing along angle + 90 degrees from the device point.
    void AddDirectionArrow(int x, int y, double angle);
    void ClearDirectionArrows() { arrows_.clear(); }
    const std::vector<std::array<QPoint, 3>>& directionArrows() const { return arrows_; }
    void DrawDirectionArrows(QPainter& painter) const;
    // The map's background symbol over a device rectangle of the size.
    void DrawMapBackground(QPainter& painter, IMap* map, const QSize& size);
    // Reports a changed area of the map to automation clients.
    void FireDirtyArea(IGeometry* geometry);

    // Layer events and notifications.
    void BroadcastToWindows(unsigned message);
    void OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void OnLayerRemoved(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void OnLayerSelectionChanged(IMapLayer* layer);
    void OnTimer(int id);
    kv::framework::WindowTimers& timers() { return timers_; }

    // While the contents pane moves layers (a remove and an add of each), the
    // layers stay what they were: no recent-layer entry, no removal told to
    // automation, their sinks and snapping kept.
    bool movingLayers() const { return movingLayers_; }
    void setMovingLayers(bool on) { movingLayers_ = on; }
    // The windows told of changed layers, of another active map, of the
    // selection count (tool windows register themselves) and the overview
    // windows, which get every message of the family.
    MapViewFollowers& followers() { return *followers_; }

    // Locating, tool windows and the right button (ViewLocating.cpp,
    // ViewToolWindows.cpp).
    // Converging lines flash the point (any system); 0, drawing nothing, when
    // it lies outside the map window.
    int FlashLocation(IGeometry* point);
    // After Pan To or Zoom To: the page's map frame follows while the page
    // layout is shown, else the map redraws.
    void RedrawLocated();
    // Whether the page layout is the frame's shown view.
    static bool layoutShown();
    // The four lines of flash step 1..10 in a client rectangle, each from a
    // window edge along the point's row or column, a tenth of the way to the
    // point per step (top, bottom, left, right).
    static std::array<QLine, 4> FlashLocationLines(const QRect& client, QPoint point, int step);
    // Whether the map holds at least that many feature layers at any depth
    // (hidden layers and those inside group layers count): the analysis
    // launchers need one, Spatial Join two.
    static bool HasFeatureLayers(IMap* map, int atLeast);
    // Layers the map contents pane removed, released when it calls OnTimer
    // with kDeferredWorkTimer.
    void queueLayerRelease(kv::com::ComPtr<IUnknown> layer) { queuedLayers_.push_back(std::move(layer)); }
    bool layersQueued() const { return !queuedLayers_.empty(); }
    // A map viewer lends its command target, display and map while it is in
    // use, so that the current tool works there; any may be empty.
    void RedirectToViewer(ICommandTarget* target, IDisplay* display, IMap* map, QObject* viewer);
    void RestoreFromViewer();
    QObject* viewerData() const;
    // The view's handling of its map control's events, which a map viewer
    // hands the mouse events of its own control.
    kv::engine::MapCtrlEventSink* mapEventSink() const;
    kv::com::ComPtr<IMap> redirectedMap() const;
    // The measure tools follow the Measure window's Snap to Features and the
    // snapping tolerance (MapWindowTools); a missing tool raises E_POINTER
    // for the tolerance.
    void ApplyMeasureToggle();
    void ApplySnapToleranceToMeasureTools(double tolerance);
    // Snapping (ViewSnapping.cpp): the active frame's snapping environment
    // (none without an active frame); the Snap Tolerance tool's circle,
    // pressed, dragged and released at device points of the map.
    kv::com::ComPtr<ISnapEnvironment> GetLayerSnap() const;
    void BeginSnapToleranceCircle(int x, int y);
    void TrackSnapToleranceCircle(int x, int y);
    void FinishSnapToleranceCircle(int button, int x, int y);
    // A right-button release over the map at a point of the control, at a
    // time in milliseconds: the context menu and the automation MouseUp,
    // unless another release was handled less than 500 ms before (false).
    bool OnRightButtonRelease(QPoint devicePoint, qint64 nowMs);
    // The page layout's Hyperlink tool: the view's Hyperlink tool follows the
    // link of the feature at a point of the map control; false without the tool.
    bool OpenHyperlinkAt(QPoint location);
    // The framework's activation of the view: a deactivated view hides its tip.
    void OnActivateView(bool activate) override;
    // The context menu and the graphic elements of the map (ViewContextMenu.cpp,
    // ViewGraphicElements.cpp).
    // The menu resource a right click at a device point of the map opens; 0
    // when the current tool showed a menu of its own. Sets contextPoint().
    int ChooseContextMenu(QPoint devicePoint);
    // The last context menu's point (device pixels of the map window), and the
    // sketch vertex (part, index; -1 none) or segment under it.
    struct ContextPoint {
        QPoint point;
        int part = -1;
        int vertex = -1;
        bool onSegment = false;
    };
    ContextPoint& contextPoint() { return context_; }
    const ContextPoint& contextPoint() const { return context_; }
    // The last mouse position over the map window (device pixels), kept on
    // every move and press; (-1, -1) until the mouse first came over it.
    QPoint lastMousePoint() const { return lastMousePoint_; }
    // Map distance of a number of pixels at the active display's scale.
    double DeviceToMapDistance(double pixels);
    // The Select Graphics tool: the element under the point is selected (shift
    // toggles it in the selection); a click beside every element clears it.
    void SelectGraphicsAt(QPoint devicePoint, bool shift);
    // The active map's graphics layer, its texts and markers measured at the
    // map's present scale (so their bounds are right before they are drawn).
    kv::com::ComPtr<IGraphicsLayer> ActiveGraphicsLayer();
    // Runs a change of the active map's graphic elements as one undo step of
    // the active frame and redraws when the change reports it did something
    // (its answer is returned).
    bool ChangeGraphicsWithUndo(const std::function<bool(IGraphicsLayer*)>& change);
    // A pasted element in page units put where it showed on the page layout.
    void placeAsOnThePage(IMapElement* element);
    void OnArrangeGraphics(int id);
    void OnUpdateArrangeGraphics(kv::framework::CmdUI& ui);
    void OnGraphicsProperties();
    // Edit > Cut, Copy, Paste and Delete with the Select Graphics tool: the
    // selected elements through the clipboard's drawing-objects format
    // (ViewGraphicsClipboard.cpp). Features are not handled here.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditDelete();
    // Delete of the selected features while an edit session runs
    // (ViewFeatureDelete.cpp): whether the Delete key and Edit > Delete mean
    // them now, and deleting them as one undo step (true when any went).
    bool CanDeleteSelectedFeatures();
    bool DeleteSelectedFeatures();
    // The context menu's Select Features: a click of the Select Features
    // tool at the right click.
    void OnSelectFeaturesAtPoint();
    void SetCurrentToolWithCursor(int id);
    std::string GetLabelFieldName(IUnknown* layer);
    bool LabelFeatureAt(int x, int y);
    void AddPointGraphicAt(double x, double y);
    // Adds an element to the active map's graphics as one undo step and redraws
    // (the drawing tools hand their elements here).
    void addGraphicWithUndo(IMapElement* element);
    // Draw > Picture: the picture of the file, a quarter of the shown map
    // wide in its own shape, centred on the map, added as one undo step and
    // selected. None (after telling the user why) when the file holds no picture.
    kv::com::ComPtr<IMapElement> InsertPictureFile(const QString& path);

    void OnInitialUpdate() override;

protected:
    void resizeEvent(QResizeEvent*) override;
    // Files dragged onto the map are handed to the frame.
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool movingLayers_ = false;
    friend class MapViewEventSink;
    CMapFrameData* activeEntry() const;
    void bindControlMap();
    void registerViewCommands();
    void registerSelectionCommands();
    void registerGraphicsSelectionCommands();
    void registerIdentifyCommands();
    void registerGraphicElementCommands();
    void registerGraphicsClipboardCommands();
    void layoutChildren();
    // What one file chosen in Add Data gives: layers for the map, and
    // stand-alone tables (ITableSource) for the table contents. A source of
    // several layers asks which of them to take; taking none is no failure.
    struct ChosenData {
        std::vector<kv::com::ComPtr<IMapLayer>> layers;
        std::vector<kv::com::ComPtr<IUnknown>> tables;
    };
    bool openChosenData(const QString& path, ChosenData& out, QString* reason);
    // What opening data settled on its own (a save of it that was cut short).
    void showNotesForUser();
    enum class AddResult { Failed,
                           Added,
                           AlreadyShown };
    AddResult addGeodatabasePath(ILayerGroup* target, const QString& folder, const QString& inner, QString* reason);
    void applyHistoryEntry(CMapFrameData* frame, const CZoomExtents::Entry& e);
    // Previous and Next Extent follow this frame's history (none: no frame).
    void pointExtentCommands(CMapFrameData* frame);
    // Whether graphic elements of the active map are selected.
    bool graphicsSelected();

    // Where the Snap Tolerance tool's circle was pressed (none between drags).
    std::optional<QPoint> snapCirclePress_;
    std::vector<std::unique_ptr<CMapFrameData>> frames_;
    int activeIndex_ = 0;
    CMapFrameData* activeFrame_ = nullptr;
    kv::com::ComPtr<IMap> controlMap_;
    kv::com::ComPtr<IDisplay> controlDisplay_;
    kv::com::ComPtr<IMapCtrl> mapCtrl_;
    kv::com::ComPtr<ICommandTarget> cmdTarget_;
    kv::com::ComPtr<MapViewEventSink> sink_;
    uint32_t sinkCookie_ = 0;
    kv::com::ComPtr<IUnknown> zoomInTool_, zoomOutTool_, panTool_, selectTool_;
    // Continuous Zoom, reached by holding B over the map.
    kv::com::ComPtr<IUnknown> continuousZoomTool_;
    // Select Graphics and Label, the drawing tools the view has itself.
    kv::com::ComPtr<IUnknown> selectGraphicsTool_, labelTool_;
    std::vector<std::array<QPoint, 3>> arrows_;
    bool mapDrawn_ = false;
    int finishedDraws_ = 0;
    int cancelledDraws_ = 0;
    QPoint rightPress_;
    bool initialUpdateDone_ = false;
    bool paintingMap_ = false;
    kv::framework::WindowTimers timers_;
    // The parts the view owns, each with its own state.
    std::unique_ptr<MapWheelZoom> wheel_;
    std::unique_ptr<MapTips> mapTips_;
    std::unique_ptr<MapViewPrinting> printing_;
    std::unique_ptr<MapViewFollowers> followers_;
    std::unique_ptr<MapScrollBars> scrollBars_;
    std::unique_ptr<MapResizeFit> resizeFit_;
    std::unique_ptr<MapFullExtent> fullExtent_;
    std::unique_ptr<MapViewerLoan> viewerLoan_;
    // The tools that the map windows make and the measure tools.
    std::unique_ptr<MapWindowTools> windowTools_;
    std::unique_ptr<MapTemporaryTools> temporaryTools_;
    std::unique_ptr<MapMiddlePan> middlePan_;
    std::unique_ptr<MapEditState> editState_;
    kv::com::ComPtr<IRasterRenderer> pendingRasterRenderer_;
    int selectedCount_ = -1;
    // The selection count the status bar was last given (empty: none).
    QString selectionStatus_;
    std::vector<kv::com::ComPtr<IUnknown>> queuedLayers_;
    ContextPoint context_;
    QPoint lastMousePoint_{-1, -1};
    int32_t nextMapId_ = 1;
    QString lastAddDataFolder_;
    // The last right-button release handled.
    qint64 lastRightRelease_ = -1;
    // Hooks every tool of the view to the current command target.
    void attachToolsToTarget();
};
