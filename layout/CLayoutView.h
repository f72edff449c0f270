#pragma once
// The page-layout view: a sheet of paper in millimetres (origin at its lower
// left corner, y up) drawn on a grey desk, with its elements (map frames,
// texts, graphics) in the page graphics layer, the page zoom and its history.
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <memory>
#include <vector>

#include "app/PlaceholderViews.h"
#include "common/xml/XmlTypes.h"
#include "document/EventSink.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplay.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutTarget.h"
#include "layout/PageGuides.h"
#include "layout/PageRects.h"
#include "layout/PageScroll.h"
#include "layout/PageUndoRecord.h"
#include "layout/PageZoomHistory.h"

class CKestrava3View;
class CMapFrameData;
struct IFeatureFilter;
class QComboBox;
class QPrinter;
namespace kv::layout {
class LayoutPrintJob;
}
class QScrollBar;

class CLayoutView : public kv::app::LayoutViewPlaceholder {
    Q_OBJECT
public:
    explicit CLayoutView(QWidget* parent = nullptr);
    ~CLayoutView() override;

    // Framework.
    void OnInitialUpdate() override;
    void OnActivateView(bool activate) override;
    void refreshPage() override;
    bool pagePointAt(const QPoint& device, double& x, double& y) const override;
    // The page set-up's unit.
    int pageUnit() const override;
    // Export of the page (File > Export Map).
    bool exportPaperSize(double& width, double& height) override;
    kv::engine::PictureSource pageExportSource(int dpi) override;
    void endPageExport() override;

    // Document reset (new, open, close) and the state of a fresh page.
    void ResetLayout();
    void ResetPageState();

    // Page and paper. GetPaperSize returns the printer's paper code (0
    // without a printer) and the sheet in millimetres.
    int GetPaperSize(double& width, double& height);
    bool FitPageToPaper();
    // The page as the view first shows it: the sheet fitted to the paper and,
    // for a document that brought no page, the default page of its maps.
    // Printing, exporting and clients build it when the view was never
    // drawn; false when the paper has no size.
    bool EnsurePage();
    double GetPageScaleToA4();
    void ApplyVisibleArea(bool keepDisplay);
    void SetVisibleArea(bool record, bool widen, const CKvVovRect& area);
    // Draws the page again, recording the visible area in the zoom history
    // when asked; a change of the page's content marks the document itself.
    void RefreshPage(bool record);
    // Zoom in percent (100: a page millimetre shows as a screen millimetre),
    // clamped to 10..1000.
    void SetPaperScale(int percent);
    double GetPaperScale() const;
    int zoomPercent() const;

    // Coordinates.
    QRect GetPageDeviceRect() const;
    QRect PageToDeviceRect(const CKvVovRect& r) const;
    QPointF DeviceToPagePoint(const QPointF& device) const;
    double DeviceToPageDistance(double pixels) const;
    double PageToDeviceDistance(double mm) const;

    // Scrolling: the ranges follow where the sheet lies in the window (taken
    // after each painting); a request moves the visible area, recorded in the
    // zoom history. ScrollKey scrolls for Home, End, Page Up, Page Down (with
    // Ctrl to the ends) and the arrows (not while graphics are selected);
    // false when the key does not scroll.
    void UpdateScrollRanges();
    void OnVScroll(kv::layout::ScrollCode code, int track = 0);
    void OnHScroll(kv::layout::ScrollCode code, int track = 0);
    const kv::layout::ScrollRange& verticalScroll() const { return vScroll_; }
    const kv::layout::ScrollRange& horizontalScroll() const { return hScroll_; }
    // The view's scroll bars (at its right and bottom edges, outside the
    // page's device frame); they show the ranges of the last painting.
    QScrollBar* verticalBar() const { return vBar_; }
    QScrollBar* horizontalBar() const { return hBar_; }
    bool ScrollKey(int key, bool ctrl, bool graphicsSelected);

    // The whole sheet with its elements on white, at dpi dots per inch; null
    // when the page is not set up or the image cannot be had.
    QImage RenderPageImage(double dpi);
    // View > Copy To Clipboard on the page: the sheet at the screen's resolution.
    void OnCopyToClipboard();

    // Page content.
    void BuildDefaultPage();
    kv::com::ComPtr<IGraphicsLayer> graphicsLayer() const { return graphicsLayer_; }
    // Map-frame elements of the page, groups searched too, in page order.
    std::vector<kv::com::ComPtr<IMapElement>> CollectMapFrameElements() const;
    // The frame element of the layout's current map, or null.
    kv::com::ComPtr<IMapElement> GetMapFrameElement() const;
    // The current map's new extent: its unlocked frame element shows it.
    bool UpdateMapFrame(const WKSEnvelope& extent);
    void SetActiveMap(IMap* map);
    IMap* currentFrameMap() const { return activeMap_.get(); }
    // Map tools and navigation on the current map's frame. NavigateFrame
    // shows the extent in the frame (unless it is locked) and moves the map
    // view with it (a pan keeps the map view's scale); false when nothing
    // changed. The frame scale is its map's scale on the paper.
    bool NavigateFrame(const WKSEnvelope& extent, int tool);
    double frameScaleRatio() override;
    bool setFrameScale(double denominator) override;
    // The Draw toolbar's tools on the page: they work on the layout target,
    // in page millimetres. A drawn graphic joins the page in page units,
    // selected, as one undo step; after a rectangle, ellipse, line, polygon,
    // marker, callout or rectangle text Select Graphics is current again.
    IGraphicsLayer* drawingGraphics() const override;
    bool setDrawingTool(ITool* tool) override;
    void addDrawnElement(IMapElement* element, int tool) override;
    int changeSelectedGraphics(const std::function<bool(IMapElement*)>& change) override;
    double pageScaleToA4() override { return GetPageScaleToA4(); }
    bool printPageOn(QPrinter& printer) override { return PrintToPrinter(printer); }
    bool startPrintJob(const QPrinter& settings, const QString& documentName) override
    {
        return StartPrint(settings, documentName);
    }
    bool printJobPage() override { return PrintPage(); }
    void endPrintJob() override { EndPrint(); }
    bool printSetup() override { return DoPrintSetup() != 0; }
    IGraphicsLayer* trackingGraphics() const override { return trackingLayer_.get(); }
    kv::com::ComPtr<IUnknown> trackTarget() const override;
    kv::com::ComPtr<IUnknown> pageDisplay() const override { return display_.query<IUnknown>(); }
    bool printDocumentFileMap(const QString& path, int mapId, QPrinter& printer, QString* error) override;
    double paperScale() const override { return GetPaperScale(); }
    void setPaperScale(int percent) override { SetPaperScale(percent); }
    bool loadTemplate(const QString& path, QString* error) override { return LoadTemplate(path, error); }
    bool saveTemplate(const QString& path, QString* error) override { return SaveTemplate(path, error); }
    // Select Graphics on the page: the view's own tool (no tool on the target).
    void OnSelectGraphicsTool();
    void OnMapTool(int id);
    void OnFrameNavigation(int id);
    // The transformation of a frame element's map where the frame is drawn on
    // the screen now, and at the frame's size on the paper.
    kv::com::ComPtr<IDisplayTransformation> frameScreenTransformation(IMapElement* frame) const;
    kv::com::ComPtr<IDisplayTransformation> framePaperTransformation(IMapElement* frame) const;
    QRect frameDeviceRect(IMapElement* frame) const;
    void AddMapFrameElement(IMap* map);
    // Removes the map's frame elements and, with surrounds, the elements that
    // depend on the map; the number removed.
    int RemoveMapFrameElement(IMap* map, bool surrounds);
    int RemoveEmptyGroupElements();
    // Selecting map-frame elements makes the map of the last one the active
    // map (only with two or more maps).
    void ActivateSelectedMapFrame();
    // Legends, north arrows, scale bars and scale texts of the page, groups
    // searched too, in page order.
    std::vector<kv::com::ComPtr<IMapElement>> CollectSurroundElements() const;

    // Insert commands: each new element goes to the centre of the visible
    // area (legends, scale bars and scale texts with their top-left corner)
    // and is selected. Surrounds follow the current map's frame
    // element (else the page's first); null when the page cannot take one.
    kv::com::ComPtr<IMapElement> OnInsertLegend();
    kv::com::ComPtr<IMapElement> OnInsertNorthArrow();
    kv::com::ComPtr<IMapElement> OnInsertScaleBar();
    kv::com::ComPtr<IMapElement> OnInsertScaleText();
    // Asks for a PNG, JPEG or SVG file and places it; a file that holds no
    // such picture is refused with a message naming it.
    kv::com::ComPtr<IMapElement> OnInsertPicture();
    kv::com::ComPtr<IMapElement> InsertPictureFile(const QString& path);

    // Add to Layout of the attribute tables: the source's records (a layer's,
    // those the filter passes; a table's) as a table element, its columns as
    // wide as the widths by field index (columns + 1 of them). Before the page
    // is set up the table waits beside the sheet and joins the default page.
    // False when the source has no fields to show.
    bool AddTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns, const std::vector<int32_t>& widths);
    size_t pendingElementCount() const { return pendingElements_.size(); }
    // Layout templates. LoadTemplate puts the template's sheet and elements
    // on the page, its map frames showing the document's maps in the map
    // view's order, as one undo step; a file that is no readable template
    // leaves the page as it was (false, the reason naming the file in *error).
    bool LoadTemplate(const QString& path, QString* error = nullptr);
    // Writes the page as a template; WriteTemplate adds a name and, when
    // asked, a thumbnail. False with the reason when the file could not be
    // written whole (an old file is then kept as it was).
    bool SaveTemplate(const QString& path, QString* error = nullptr);
    bool WriteTemplate(const QString& path, const QString& name, bool thumbnail, QString* error = nullptr);
    // The page drawn 135 pixels along its longer side; null without a page.
    QImage RenderThumbnail();
    void OnChooseTemplate();
    void OnSaveAsTemplate();
    // Printing. Print setup edits the printer and the page set-up and gives
    // the page its new size (1 after OK, 0 after Cancel); the page prints
    // whole on one sheet of the printer.
    int DoPrintSetup();
    bool PrintToPrinter(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The print job of automation clients: StartPrint opens a job on the
    // application's printer (ending one still open; false when the printer
    // cannot start), PrintPage prints the page as the job's next sheet (false
    // without a job), EndPrint ends it. The view ends a job still open when
    // it goes.
    bool StartPrint(const QString& documentName);
    // The same on a printer set up as settings (a file to print into, say).
    bool StartPrint(const QPrinter& settings, const QString& documentName);
    bool PrintPage();
    void EndPrint();
    bool printJobOpen() const { return printJob_ != nullptr; }

    // The page in the document's "Layout" element.
    void SerializeLayoutXml(XmlNode element, bool loading);
    void BindLayoutAfterLoad();

    // State.
    const CKvVovRect& visibleArea() const { return visible_; }
    const CKvVovRect& requestedArea() const { return requested_; }
    const CKvVovRect& pageRect() const { return page_; }
    const kv::layout::PageZoomHistory& zoomHistory() const { return history_; }
    double pageMmPerPixel() const { return mmPerPixel_; }
    bool pageSetUp() const { return mmPerPixel_ != -1; }
    bool paperKnown() const { return paperKnown_; }
    bool landscape() const { return landscape_; }
    void setLandscape(bool on) { landscape_ = on; }
    // A size of the page's own (-1, -1: ask the printer again).
    void setOwnPageSize(double width, double height);
    bool draftMode() const { return draftMode_; }
    bool rulersVisible() const { return showRulers; }
    const WKSEnvelope& mapBoundary() const { return mapBoundary_; }
    CLayoutTarget* layoutTarget() const { return target_.get(); }
    // The page's transformation (page millimetres to view pixels).
    kv::com::ComPtr<IDisplayTransformation> pageTransformation() const { return transformation_; }
    // Draws the sheet and its elements (the screen painting, also usable on
    // a picture of the view's size).
    void DrawPage(QPainter& painter);

    // The guides of the rulers; the Select Graphics tool snaps to them.
    kv::layout::PageGuides& guides() { return guides_; }
    const kv::layout::PageGuides& guides() const { return guides_; }
    // After the rulers changed the guides: the page and both rulers show
    // them, and the document is modified.
    void guidesChanged();
    // Every guide as a dotted line across the view (only while the rulers show).
    void DrawGuides(QPainter& painter);
    // A drag offset (page millimetres) of the Select Graphics tool moved so
    // that a moving edge of the dragged box lands on a guide within a few pixels.
    QPointF SnapDragToGuides(const WKSEnvelope& start, int handle, double dx, double dy) const;

    // Graphics edits of the page: each edit between BeginPageEdit and
    // EndPageEdit that changed the page is one undo step; EndPageEdit redraws
    // and marks the document modified when it did (and returns true). An
    // edit that leaves an element beyond the page limits (PageLimits.h) is
    // taken back and the user told why: such a page could not be opened again.
    void BeginPageEdit();
    bool EndPageEdit();
    // Puts the page back as it was at BeginPageEdit, leaving no step.
    void CancelPageEdit();
    const kv::layout::PageUndoRecord& undoRecord() const { return undo_; }
    void OnEditUndo();
    void OnEditRedo();
    // The Select Graphics tool on the page: a click selects the top-most
    // element under the point (Shift adds or removes it), a box selects the
    // elements it covers whole.
    void SelectElementsAt(const QPoint& device, bool shift);
    void SelectElementsIn(const QRect& deviceBox, bool shift);
    // Moves the selected elements by page millimetres, one undo step.
    void MoveSelection(double dx, double dy);
    // The elements' bounds after a drag of handle (kHitHandle + 0..7, or
    // kHitBody to move) by the page offset (dx, dy); the transform maps the
    // start bounds onto them.
    static QTransform DragTransform(const WKSEnvelope& start, int handle, double dx, double dy);
    // Whether the selection may be cut, copied or deleted (holds no map frame).
    bool selectionCopyable() const;
    void OnEditDelete();
    void OnEditCopy();
    void OnEditCut();
    // Copies the selection to the clipboard; false, the user told (for Copy
    // or for Cut), when it did not get there whole.
    bool copySelection(bool cut);
    void OnEditPaste();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void registerCommands();
    void registerPrintCommands();
    void registerInsertCommands();
    void registerTemplateCommands();
    // Binds every surround to the frame element of its map id.
    void bindSurroundElements();
    kv::com::ComPtr<IMapElement> surroundFrame() const;
    void bindPastedSurrounds(const std::vector<kv::com::ComPtr<IMapElement>>& pasted);
    // A box of the given size centred in the visible area, and one whose
    // top-left corner is that centre.
    WKSEnvelope centredBox(double width, double height) const;
    WKSEnvelope boxFromCentre(double width, double height) const;
    bool canInsert() const;
    void insertElement(IMapElement* element);
    void registerElementCommands();
    // Runs the Layout Zoom In/Out (box) or pan tracker and applies its result.
    void runPageTracker(bool pan, int tool);
    void OnArrange(int id);
    void OnElementProperties();
    // The properties dialog of the first selected element; true when the
    // user accepted it and its settings were applied.
    bool editSelectedElementProperties();
    // An Insert command whose new element opens its properties at once: the
    // insert and the settings chosen are one undo step; Cancel inserts nothing.
    void insertWithProperties(kv::com::ComPtr<IMapElement> (CLayoutView::*insert)());
    void OnZoomToSelectedGraphics();
    // The Select Graphics tool's mouse; false when another tool is current.
    bool selectToolPress(QMouseEvent* e);
    bool selectToolMove(QMouseEvent* e);
    bool selectToolRelease(QMouseEvent* e);
    void drawElementDrag(QPainter& painter);
    kv::com::ComPtr<IElementSelection> selection() const;
    void OnLayoutZoom(int id);
    // The Layout Scale box: typed or chosen percent.
    void OnLayoutScale();
    QComboBox* layoutScaleBox() const;
    void registerMapToolCommands();
    // A user tool written in Python that is the current tool hears the
    // page's mouse and keys, with the page position in the page unit; false
    // when no user tool is current.
    bool toUserTool(const char* event, const QMouseEvent* e);
    bool toUserToolKey(const char* event, const QKeyEvent* e);
    // The map tools on the current map's frame; false when none is current.
    bool mapToolPress(QMouseEvent* e);
    bool mapToolMove(QMouseEvent* e);
    bool mapToolRelease(QMouseEvent* e);
    void drawMapToolFeedback(QPainter& painter);
    // The sketch of the drawing tool at work, over the page.
    void drawSketch(QPainter& painter);
    // Z, X and C pick Zoom In, Zoom Out and Pan while held.
    bool mapToolShortcut(QKeyEvent* e, bool down);
    // Shows the extent in the frame and moves the map view with it.
    void showFrameExtent(IMapElement* element, const WKSEnvelope& extent, int tool);
    void OnToggleDraftMode();
    void setDeviceFrame();
    void createScrollBars();
    // The bars at the edges, and their ranges and thumbs from the scroll ranges.
    void placeScrollBars();
    void syncScrollBars();
    CKestrava3View* mapView() const;
    void markModified();
    void bindFrameElement(IMapElement* element, CMapFrameData* frame);
    void watchFramePictures();
    // Map frames draw their maps at once at the resolution drawn at (pictures
    // of the page, print), not the screen's pictures, until
    // watchFramePictures. A page drawn while the map view is shown follows
    // the map view first, as showing the page would.
    void drawFramesDirectly();
    // After a move of the map view the current map's frame takes its extent.
    void followMapView();
    // Follows the page's selection (ActivateSelectedMapFrame).
    void followSelection();
    kv::com::ComPtr<IMapElement> newMapFrameElement(const WKSEnvelope& box);

    kv::com::ComPtr<IDisplay> display_;
    kv::com::ComPtr<IDisplayTransformation> transformation_;
    kv::com::ComPtr<IGraphicsLayer> graphicsLayer_;
    // Graphics of the moment, drawn above the page and never stored.
    kv::com::ComPtr<IGraphicsLayer> trackingLayer_;
    std::unique_ptr<kv::layout::LayoutPrintJob> printJob_;
    kv::com::ComPtr<IMap> activeMap_;
    bool draftMode_ = false;
    CKvVovRect visible_;
    CKvVovRect requested_;
    kv::layout::PageZoomHistory history_;
    CKvVovRect page_;
    double mmPerPixelAtPaint_ = -1;
    double mmPerPixel_ = -1;
    WKSEnvelope mapBoundary_;
    bool landscape_ = false;
    bool paperKnown_ = true;
    double pageWidth_ = -1;
    double pageHeight_ = -1;

    // What tools and trackers work on when they work on the page.
    kv::com::ComPtr<CLayoutTarget> target_;
    // Set while a page tracker (zoom, pan, middle-button pan) runs.
    bool trackerBusy_ = false;
    QPoint dragStart_;
    QPoint dragLast_;

    // The Select Graphics tool's drag: the page picture taken when it began,
    // over which only the dragged outlines are drawn while the mouse moves.
    enum class ElementDrag { None, Move, Resize, Box };
    ElementDrag elementDrag_ = ElementDrag::None;
    int dragHandle_ = 0;
    WKSEnvelope dragBounds_{};
    QPixmap pagePicture_;
    bool dragShift_ = false;
    std::vector<kv::com::ComPtr<IMapElement>> dragElements_;

    // A map tool's press: captured always, pressed when it fell on the
    // current map's unlocked frame (frameElement_), whose on-screen picture
    // a pan moves.
    bool mapToolCaptured_ = false;
    bool framePressed_ = false;
    kv::com::ComPtr<IMapElement> frameElement_;
    QRect frameRect_;
    QPixmap panPicture_;
    std::vector<kv::com::ComPtr<IMapElement>> overFrame_;
    // The keys of the temporary map tools held and the tool before them.
    bool heldKeys_[3] = {false, false, false};
    int toolBeforeShortcut_ = 0;
    // The fixed scale the frame's fixed zoom stepped to last.
    double lastFixedScale_ = -1;
    // The extents the current map's frame showed, for its Previous and Next Extent.
    kv::layout::PageZoomHistory frameHistory_;
    kv::com::ComPtr<IMapElement> frameHistoryOf_;
    // Where the map view was when the page last set it or followed it: the
    // frame follows the map view only after the map view was moved.
    kv::layout::MapViewPlace mapViewSeen_;
    // Whether the page is the frame's active view (the map view moves only
    // while it is not).
    bool shown_ = false;
    // The zoom the Layout Scale box showed last.
    QString layoutScaleShown_;
    void noteMapViewPlace(IDisplayTransformation* t);

    kv::com::ComPtr<EventSink<_IGraphicsLayerEditTaskEvents>> selectionSink_;
    kv::layout::ScrollRange vScroll_;
    kv::layout::ScrollRange hScroll_;
    QScrollBar* vBar_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QWidget* barCorner_ = nullptr;
    bool syncingBars_ = false;

    kv::layout::PageGuides guides_;
    // The sheet's place when the rulers were last asked to follow it.
    QRect rulerSheet_;
    kv::layout::PageUndoRecord undo_;
    kv::layout::PageSnapshot editBefore_;
    bool editOpen_ = false;
    // Whether the page already held an element beyond the page limits when
    // the open edit began (then the edit is not held to them).
    bool editBeganBeyond_ = false;
    // The elements the last Copy put on the clipboard: pasted elements take
    // their properties.
    std::vector<kv::com::ComPtr<IMapElement>> copyList_;
    // Tables added before the page was set up.
    std::vector<kv::com::ComPtr<IMapElement>> pendingElements_;
};
