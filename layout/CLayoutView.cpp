/*
 * Shows the layout page, a sheet measured in millimetres, through a transformation between page
 * and window. The page is laid out on demand: DrawPage calls EnsurePage, which takes the sheet
 * size from GetPaperSize, fits the view to it and builds the default elements. paintEvent draws
 * the whole page, or during a drag a stored picture with the feedback over it. ResetLayout empties
 * the view and drops the element layer, and OnInitialUpdate makes the next one. Page y runs
 * upward, so a rectangle's top is the larger number.
 */
#include "layout/CLayoutView.h"

#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <cmath>

#include "app/PrinterDefaults.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/elements/GraphicsLayer.h"
#include "layout/CLayoutTarget.h"
#include "layout/DefaultPage.h"
#include "layout/LayoutPageSetup.h"
#include "layout/LayoutPrintJob.h"
#include "layout/LayoutServices.h"
#include "layout/PageElements.h"
#include "layout/PageLimits.h"
#include "layout/PaperSizes.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// The desk around the sheet.
const QColor kDeskColour(0x80, 0x80, 0x80);

}  // namespace

CLayoutView::CLayoutView(QWidget* parent) : LayoutViewPlaceholder(parent)
{
    auto display = kv::com::make<kv::engine::Display>();
    display->setBackgroundColor(0xFFFFFF);
    display_ = ComPtr<IDisplay>(static_cast<IDisplay*>(display.get()));
    transformation_ = display_->transformation();
    // Falls back to 96 dots per inch when the widget reports none, as distances are later divided
    // by the resolution.
    transformation_->setResolution(logicalDpiX() > 0 ? logicalDpiX() : 96);
    // Texts and markers zoom with the page: at 100 % a point is a point.
    kv::layout::UsePageReferenceScale(transformation_.get());
    auto tracking = kv::com::make<kv::engine::GraphicsLayer>(true);
    trackingLayer_ = ComPtr<IGraphicsLayer>(static_cast<IGraphicsLayer*>(tracking.get()));
    target_ = kv::com::make<CLayoutTarget>();
    target_->setWindow(this);
    target_->setDisplay(display_.get());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    createScrollBars();
    ResetPageState();
    registerCommands();
    registerMapToolCommands();
    registerElementCommands();
    registerTemplateCommands();
    registerPrintCommands();
    InstallLayoutServices(this);
}

// ResetLayout comes while target_ is still alive, since it takes the current tool off through it.
CLayoutView::~CLayoutView()
{
    EndPrint();
    RemoveLayoutServices(this);
    ResetLayout();
}

void CLayoutView::OnInitialUpdate()
{
    // The layer is made only when there is none, which is the case at the start and after
    // ResetLayout; an existing one keeps its elements.
    if (!graphicsLayer_) {
        auto layer = kv::com::make<kv::engine::GraphicsLayer>();
        graphicsLayer_ = ComPtr<IGraphicsLayer>(static_cast<IGraphicsLayer*>(layer.get()));
    }
    kv::layout::UsePageReferenceScale(graphicsLayer_.get());
    followSelection();
}

void CLayoutView::OnActivateView(bool activate)
{
    shown_ = activate;
    if (!activate) return;
    // The map may have moved while the map view was shown: the frames draw
    // their maps afresh.
    followMapView();
    refreshPage();
}

void CLayoutView::followMapView()
{
    // Only a move of the map view counts: a frame zoomed on the page shows
    // less than the map view around it and keeps its own extent.
    if (CKestrava3View* view = mapView())
        if (CMapFrameData* f = view->GetMapFrame(-99); f && f->DisplayTransformation && pageSetUp()) {
            // The centre and scale are compared with those last noted, so switching between the
            // views without moving the map leaves the frame's extent alone. The new place is noted
            // after the update, so that one move is not applied twice.
            const WKSPoint c = f->DisplayTransformation->centre();
            if (!kv::layout::SamePlace({c.x, c.y, f->DisplayTransformation->scaleRatio()}, mapViewSeen_))
                UpdateMapFrame(f->DisplayTransformation->visibleBounds());
            noteMapViewPlace(f->DisplayTransformation.get());
        }
}

void CLayoutView::noteMapViewPlace(IDisplayTransformation* t)
{
    if (!t) return;
    const WKSPoint c = t->centre();
    mapViewSeen_ = {c.x, c.y, t->scaleRatio()};
}

void CLayoutView::refreshPage()
{
    // Each frame keeps a picture of its map; a repaint alone would show the old picture again.
    for (const auto& e : CollectMapFrameElements())
        if (auto p = e.query<IMapFramePicture>()) p->invalidatePicture();
    update();
}

void CLayoutView::ResetLayout()
{
    // The tool goes first, while the elements it may be working on still exist.
    if (target_) target_->SetCurrentTool(nullptr);
    elementDrag_ = ElementDrag::None;
    dragElements_.clear();
    pagePicture_ = QPixmap();
    // Emptying the page is no choice of a map.
    if (selectionSink_) selectionSink_->unadvise();
    if (graphicsLayer_) graphicsLayer_->removeAll();
    graphicsLayer_ = nullptr;
    // The graphics of the moment belonged to the page that goes.
    if (trackingLayer_) trackingLayer_->removeAll();
    // A new or opened document starts without the guides of the last one.
    guides_ = {};
    // The rulers follow the next page drawn.
    rulerSheet_ = QRect();
    ResetPageState();
}

void CLayoutView::ResetPageState()
{
    draftMode_ = false;
    showRulers = true;
    pendingElements_.clear();
    // The zoom outlives the reset; the rest of the visible area goes back to zero.
    const double keptScale = visible_.zoom;
    visible_ = {};
    visible_.zoom = keptScale;
    requested_ = {};
    page_ = {};
    history_.clear();
    // -1 means not known yet. For the page sides it makes GetPaperSize ask the printer, and for
    // mmPerPixel_ it makes GetPaperScale return 0.
    mmPerPixelAtPaint_ = -1;
    mmPerPixel_ = -1;
    pageWidth_ = -1;
    pageHeight_ = -1;
    landscape_ = false;
    paperKnown_ = true;
    mapBoundary_ = {};
    undo_.Reset();
    editOpen_ = false;
    editBefore_ = {};
    mapToolCaptured_ = false;
    framePressed_ = false;
    frameElement_ = nullptr;
    panPicture_ = QPixmap();
    heldKeys_[0] = heldKeys_[1] = heldKeys_[2] = false;
    toolBeforeShortcut_ = 0;
    frameHistory_.clear();
    frameHistoryOf_ = nullptr;
    mapViewSeen_ = {};
}

void CLayoutView::setOwnPageSize(double width, double height)
{
    // Once both sides are set, GetPaperSize returns them and no longer asks the printer.
    pageWidth_ = kv::layout::BoundedSheetSide(width);
    pageHeight_ = kv::layout::BoundedSheetSide(height);
}

// Gives the sheet's sides in millimetres. Sides already held are returned with code 0; otherwise
// the printer's paper decides, turned according to landscape_, and its code is returned.
int CLayoutView::GetPaperSize(double& width, double& height)
{
    if (pageWidth_ != -1 && pageHeight_ != -1) {
        width = pageWidth_;
        height = pageHeight_;
        return 0;
    }
    const kv::layout::SheetSize s =
        kv::layout::SheetForPrinter(kv::layout::ReadPrinterPaper(GetAppPrinterDefaults()), landscape_);
    paperKnown_ = s.known;
    // A printer's paper of its own size is no larger than a page may be.
    width = kv::layout::BoundedSheetSide(s.width);
    height = kv::layout::BoundedSheetSide(s.height);
    // Only a known paper is remembered. For an unknown one the sides stay at -1, so the next call
    // asks the printer again.
    if (s.known) {
        pageWidth_ = width;
        pageHeight_ = height;
    }
    return s.code;
}

bool CLayoutView::EnsurePage()
{
    // DrawPage comes through here at each full paint, so a page already set up must return at once
    // and not be built again.
    if (pageSetUp()) return true;
    if (!FitPageToPaper()) return false;
    BuildDefaultPage();
    // The program laid the page out, the user changed nothing: an export or
    // print leaves the document unmodified.
    update();
    // The first entry of the view history is the whole page as fitted.
    history_.record(visible_);
    return true;
}

bool CLayoutView::FitPageToPaper()
{
    double w = 0, h = 0;
    GetPaperSize(w, h);
    if (w == 0 || h == 0) return false;
    // The order is left, top, right, bottom, zoom, with the origin at the sheet's lower left
    // corner.
    page_ = {0, h, w, 0, page_.zoom};
    visible_ = page_;
    // Leaves a thirtieth of the sheet free on each side. For A4 upright that is 7 mm left and
    // right and 9.9 mm above and below, so the visible area is 224 by 316.8 mm.
    visible_.left -= w / 30;
    visible_.right += w / 30;
    visible_.top += h / 30;
    visible_.bottom -= h / 30;
    // The window's size has to be in the transformation before the visible area is fitted to it.
    setDeviceFrame();
    ApplyVisibleArea(false);
    return true;
}

double CLayoutView::GetPageScaleToA4()
{
    // Without a page the paper's size is taken first, so that the scale is not worked out from a
    // sheet with no sides.
    if (IsDoubleRectZero(page_)) {
        double w = 0, h = 0;
        GetPaperSize(w, h);
        page_ = {0, h, w, 0, page_.zoom};
    }
    return kv::layout::SheetScaleToA4(page_.right - page_.left, page_.top - page_.bottom);
}

void CLayoutView::setDeviceFrame()
{
    // The scroll bars lie over the window's right and bottom edges.
    if (width() >= 2 && height() >= 2) transformation_->setDeviceFrame(QRect(0, 0, width(), height()));
}

double CLayoutView::GetPaperScale() const
{
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // 1 means life size. At 96 dots per inch a pixel is 0.2646 mm, so an mmPerPixel_ of 0.1323
    // gives 2, which is 200 %. 0 means that no scale is known yet.
    return mmPerPixel_ > 0 ? 25.4 / (dpi * mmPerPixel_) : 0;
}

QRect CLayoutView::GetPageDeviceRect() const { return PageToDeviceRect(page_); }

QRect CLayoutView::PageToDeviceRect(const CKvVovRect& r) const
{
    // The two corners are mapped and rounded one by one. The result may have its sides reversed,
    // so the drawing code normalizes it.
    const QPointF a = transformation_->mapToDevice(r.left, r.top), b = transformation_->mapToDevice(r.right, r.bottom);
    return QRect(QPoint(int(std::lround(a.x())), int(std::lround(a.y()))),
                 QPoint(int(std::lround(b.x())), int(std::lround(b.y()))));
}

QPointF CLayoutView::DeviceToPagePoint(const QPointF& device) const
{
    const WKSPoint p = transformation_->deviceToMap(device.x(), device.y());
    return {p.x, p.y};
}

bool CLayoutView::pagePointAt(const QPoint& device, double& x, double& y) const
{
    if (!pageSetUp()) return false;
    const QPointF p = DeviceToPagePoint(QPointF(device));
    x = p.x();
    y = p.y();
    return true;
}

int CLayoutView::pageUnit() const { return kv::layout::layoutPageSetup().Unit; }

double CLayoutView::DeviceToPageDistance(double pixels) const
{
    // 0.0254 is the inch in metres. At 96 dots per inch and a scale ratio of 0.001, 96 pixels give
    // 96 * 0.0254 / 0.096 = 25.4 mm. With a product of 0 the pixels come back unchanged, which
    // avoids a division by zero.
    const double product = transformation_->resolution() * transformation_->scaleRatio();
    return product == 0 ? pixels : pixels * 0.0254 / product;
}

double CLayoutView::PageToDeviceDistance(double mm) const
{
    // The inverse of DeviceToPageDistance: with the same numbers, 25.4 mm give 96 pixels.
    return mm * transformation_->scaleRatio() * transformation_->resolution() / 0.0254;
}

CKestrava3View* CLayoutView::mapView() const
{
    // Null when there is no document or it is of another class, so callers have to test the
    // result.
    auto* doc = qobject_cast<CKestrava3Doc*>(GetDocument());
    return doc ? doc->mapView() : nullptr;
}

void CLayoutView::markModified()
{
    if (auto* doc = GetDocument()) doc->SetModifiedFlag(true);
}

void CLayoutView::resizeEvent(QResizeEvent*)
{
    placeScrollBars();
    if (width() < 2 || height() < 2) return;
    setDeviceFrame();
    // While no area has been asked for, the one now visible is taken as the request, so that the
    // resize has something to fit.
    if (IsDoubleRectZero(requested_)) requested_ = visible_;
    SetVisibleArea(true, false, requested_);
}

void CLayoutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The three drags are served from pagePicture_ and return early, so the elements are not drawn
    // anew at each mouse move. Without a picture the full drawing below is used.
    if (elementDrag_ != ElementDrag::None && !pagePicture_.isNull()) {
        drawElementDrag(painter);
        return;
    }
    if (framePressed_ && !pagePicture_.isNull()) {
        drawMapToolFeedback(painter);
        return;
    }
    if (IMouseHandler* tracker = target_ ? target_->activeTracker() : nullptr; tracker && !pagePicture_.isNull()) {
        // A page tracker: the picture taken when it began, moved by a pan,
        // with the tracker's rubber band over it.
        painter.fillRect(rect(), kDeskColour);
        painter.drawPixmap(tracker->pictureOffset(), pagePicture_);
        tracker->drawFeedback(&painter);
        return;
    }
    DrawPage(painter);
    // Scroll ranges come after DrawPage, since that may have laid out the page and changed the
    // visible area. Guides and sketch are drawn last to lie on top.
    UpdateScrollRanges();
    syncScrollBars();
    DrawGuides(painter);
    drawSketch(painter);
}

void CLayoutView::DrawPage(QPainter& painter)
{
    painter.fillRect(rect(), kDeskColour);
    // Without a paper size there is no sheet to draw, so a message takes its place.
    if (!EnsurePage()) {
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                         LoadLocalizedString(kv::ids::IDS_PAGE_SIZE_ERROR_POSSIBLE_CAUSE));
        return;
    }
    mmPerPixelAtPaint_ = mmPerPixel_;
    const QRect sheet = GetPageDeviceRect().normalized();
    // The outline thickens with the zoom, 2 pixels at 200 %, and stays at 1 when the scale is
    // small or not known.
    const int penWidth = std::max(1, int(std::lround(GetPaperScale())));
    painter.save();
    painter.setPen(QPen(Qt::black, penWidth));
    // The drop shadow below and right of the sheet.
    const int u = std::min(sheet.width(), sheet.height()) / 50;
    painter.setBrush(Qt::black);
    // Both strips are as wide as a fiftieth of the sheet's shorter side: 16 pixels for a sheet of
    // 800 by 1130. They start that far in from the left and the top, which makes the sheet seem
    // raised.
    painter.drawRect(QRect(QPoint(sheet.left() + u, sheet.bottom()), QPoint(sheet.right(), sheet.bottom() + u)));
    painter.drawRect(QRect(QPoint(sheet.right(), sheet.top() + u), QPoint(sheet.right() + u, sheet.bottom() + u)));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    // Where the printer cannot print, dotted, when print setup asks for it.
    if (kv::layout::layoutPageSetup().ShowPrinterMargin)
        if (QPrinter* printer = GetAppPrinterDefaults()) {
            // This is a copy, so changing its units does not touch the printer.
            QPageLayout layout = printer->pageLayout();
            layout.setUnits(QPageLayout::Millimeter);
            const QMarginsF mm = layout.minimumMargins();
            CKvVovRect inner = page_;
            inner.left += mm.left();
            // The page's y runs upward, so moving inward lowers the top and raises the bottom.
            inner.top -= mm.top();
            inner.right -= mm.right();
            inner.bottom += mm.bottom();
            painter.setPen(QPen(QColor(0x87, 0x87, 0x87), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(PageToDeviceRect(inner).normalized());
        }
    painter.restore();
    if (!graphicsLayer_) return;
    auto layer = graphicsLayer_.query<IMapElementLayer>();
    if (!layer) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    display_->startDrawing(&painter, QRect());
    // An exception from an element is caught here, so that finishDrawing and restore still run and
    // the display does not stay in the drawing state.
    try {
        layer->draw(display_.get(), nullptr);
        // The tracking layer is drawn second and so lies over the elements.
        if (auto tracking = trackingLayer_.query<IMapElementLayer>(); tracking && trackingLayer_->count() > 0)
            tracking->draw(display_.get(), nullptr);
    } catch (const std::exception& e) {
        qWarning("The page could not be drawn whole: %s", e.what());
    }
    display_->finishDrawing();
    painter.restore();
}

ComPtr<IUnknown> CLayoutView::trackTarget() const
{
    // The target implements several interfaces, each with its own IUnknown base, so the cast names
    // the one to go through.
    return target_ ? ComPtr<IUnknown>(static_cast<ITrackTarget*>(target_.get())) : ComPtr<IUnknown>();
}
