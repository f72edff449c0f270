// The page zoom: visible area, zoom percent, history and the layout's
// navigation commands and mouse.
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/MapViewSettings.h"
#include "engine/control/Trackers.h"
#include "layout/CLayoutTarget.h"
#include "layout/CLayoutView.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// Limits of the page zoom in percent. SetPaperScale clamps to them, and SetVisibleArea hands over
// to it when an area would fall outside.
constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 1000;

}  // namespace

// Brings the transformation and the zoom figures into step. With keepDisplay false, visible_ is
// pushed into the transformation first; with true, the transformation already holds the wanted
// view and is only read.
void CLayoutView::ApplyVisibleArea(bool keepDisplay)
{
    if (!transformation_) return;
    if (!keepDisplay)
        transformation_->setVisibleBounds({visible_.left, visible_.bottom, visible_.right, visible_.top});
    visible_.zoom = transformation_->scaleRatio();
    const double scale = visible_.zoom;
    const double res = transformation_->resolution();
    // At 96 dots per inch and a scale ratio of 0.001 this is 1 / (96 * 100 / 2.54 * 0.001), about
    // 0.2646 mm per pixel. The -1 marks an unknown zoom, which readers detect by testing for a
    // value above 0.
    mmPerPixel_ = scale > 0 && res > 0 ? 1.0 / (res * 100 / 2.54 * scale) : -1;
}

// Inverse of the calculation in ApplyVisibleArea: 2540 / (96 * 0.2646) gives 100. Returns 0 while
// the zoom is unknown, and needs transformation_ to be set.
int CLayoutView::zoomPercent() const
{
    // 2540 / (screen dots per inch x page millimetres per pixel).
    const double dpi = transformation_->resolution();
    return mmPerPixel_ > 0 ? int(std::lround(2540.0 / (dpi * mmPerPixel_))) : 0;
}

// Common way in for zooming and panning by area. An all-zero rectangle is ignored; otherwise the
// area is applied first and the zoom measured from the result, because the percentage depends on
// what the transformation makes of it.
void CLayoutView::SetVisibleArea(bool record, bool widen, const CKvVovRect& area)
{
    if (IsDoubleRectZero(area)) return;
    CKvVovRect r = area;
    if (widen) {
        // Adds a thirtieth of the extent on each side: a 210 wide page gets 7 left and right and
        // is shown 224 wide. Page y grows upwards, so top is raised and bottom lowered.
        const double dx = std::abs(r.right - r.left) / 30, dy = std::abs(r.top - r.bottom) / 30;
        r.left -= dx;
        r.right += dx;
        r.top += dy;
        r.bottom -= dy;
    }
    // An axis without extent is opened to one unit around its position, since a zero extent yields
    // no usable scale. Widening cannot do this, as a thirtieth of nothing is nothing.
    if (r.right == r.left) {
        r.left -= 0.5;
        r.right += 0.5;
    }
    if (r.top == r.bottom) {
        r.top += 0.5;
        r.bottom -= 0.5;
    }
    requested_ = r;
    visible_ = r;
    ApplyVisibleArea(false);
    const double dpi = transformation_->resolution();
    // With the zoom unknown, 100 is assumed, which lies inside the limits, so neither correction
    // below is triggered.
    const double zoom = mmPerPixel_ > 0 ? 2540.0 / (dpi * mmPerPixel_) : 100;
    if (zoom < kMinPercent)
        SetPaperScale(kMinPercent);
    else if (zoom > kMaxPercent)
        SetPaperScale(kMaxPercent);
    else
        RefreshPage(record);
}

// The history takes visible_ as it is now, so callers must have finished changing it.
void CLayoutView::RefreshPage(bool record)
{
    update();
    if (record) history_.record(visible_);
}

// Sets the zoom directly and lets the transformation work out the visible area. Values out of
// range are clamped, and the view is recorded in the history each time; nothing happens until the
// paper is known.
void CLayoutView::SetPaperScale(int percent)
{
    if (!paperKnown_) return;
    percent = std::clamp(percent, kMinPercent, kMaxPercent);
    // 100 percent is a ratio of 0.001, as the page is measured in millimetres and the ratio in
    // metres; 150 percent gives 0.0015.
    transformation_->setScaleRatio(percent / 100000.0);
    const WKSEnvelope b = transformation_->visibleBounds();
    visible_.left = b.minx;
    visible_.bottom = b.miny;
    visible_.right = b.maxx;
    visible_.top = b.maxy;
    // The zoom asked for is what a resize of the window shows again.
    requested_ = visible_;
    // The bounds were just read from the transformation, so they are not pushed back, and only the
    // zoom figures are renewed.
    ApplyVisibleArea(true);
    RefreshPage(true);
}

void CLayoutView::registerCommands()
{
    // Relies on the identifiers from zoom in to next extent being consecutive. One that
    // OnLayoutZoom has no case for is ignored there.
    onCommandRange(ID_LAYOUT_ZOOM_IN, ID_LAYOUT_NEXT_EXTENT, [this](int id) { OnLayoutZoom(id); });
    onUpdateRange(ID_LAYOUT_ZOOM_IN, ID_LAYOUT_PAN, [](kv::framework::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(mapViewSettings().currentToolId == ui.id());
    });
    onUpdateRange(ID_LAYOUT_FIXED_ZOOM_IN, ID_LAYOUT_FULL_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(pageSetUp()); });
    onUpdate(ID_LAYOUT_PREVIOUS_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(history_.canGoBack()); });
    onUpdate(ID_LAYOUT_NEXT_EXTENT, [this](kv::framework::CmdUI& ui) { ui.Enable(history_.canGoForward()); });
    onCommand(ID_LAYOUT_TOGGLE_DRAFT_MODE, [this] { OnToggleDraftMode(); });
    onUpdate(ID_LAYOUT_TOGGLE_DRAFT_MODE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(draftMode_);
    });
    onCommand(ID_LAYOUT_SCALE, [this] { OnLayoutScale(); });
    onUpdate(ID_LAYOUT_SCALE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(pageSetUp() && paperKnown_);
        QComboBox* box = layoutScaleBox();
        if (!box || !pageSetUp()) return;
        // The box shows the zoom when it changes; a zoom being typed stays
        // until it is entered or the page zooms otherwise.
        const QString text = QStringLiteral("%1%").arg(zoomPercent());
        // Compared with the text last put into the box, not with what the box holds. If "100%" was
        // shown and the user has typed "15", the zoom text is still "100%" and the typing
        // survives.
        if (text == layoutScaleShown_) return;
        layoutScaleShown_ = text;
        box->setEditText(text);
    });
    registerInsertCommands();
}

QComboBox* CLayoutView::layoutScaleBox() const
{
    QWidget* top = window();
    return top ? top->findChild<QComboBox*>(QStringLiteral("layoutScaleBox")) : nullptr;
}

int kv::layout::LeadingPercent(const QString& text)
{
    // The leading decimal number: "150%" is 150, no digits give 0.
    const QString t = text.trimmed();
    // Stopping at nine digits keeps the number within a 32-bit int. "12.5%" gives 12, and "-50"
    // gives 0 because the sign is not a digit.
    qsizetype n = 0;
    while (n < t.size() && n < 9 && t[n].isDigit()) ++n;
    return n == 0 ? 0 : t.left(n).toInt();
}

void CLayoutView::OnLayoutScale()
{
    QComboBox* box = layoutScaleBox();
    if (!box) return;
    // Text without leading digits yields 0, which SetPaperScale raises to the minimum of 10
    // percent. The box is then rewritten with the zoom really in effect.
    SetPaperScale(kv::layout::LeadingPercent(box->currentText()));
    layoutScaleShown_ = QStringLiteral("%1%").arg(zoomPercent());
    box->setEditText(layoutScaleShown_);
}

void CLayoutView::OnLayoutZoom(int id)
{
    setFocus();
    switch (id) {
    case ID_LAYOUT_ZOOM_IN:
    case ID_LAYOUT_ZOOM_OUT:
    case ID_LAYOUT_PAN:
        mapViewSettings().currentToolId = id;
        // The page's trackers take the mouse, not a drawing tool.
        if (target_) target_->SetCurrentTool(nullptr);
        setCursor(id == ID_LAYOUT_PAN ? Qt::OpenHandCursor : Qt::CrossCursor);
        break;
    case ID_LAYOUT_FIXED_ZOOM_IN:
        // 0.8 and 1.25 are reciprocal, so a fixed step in followed by one out restores the extent
        // as long as no zoom limit was met.
        SetVisibleArea(true, false, kv::layout::ScaledRect(visible_, 0.8));
        break;
    case ID_LAYOUT_FIXED_ZOOM_OUT:
        SetVisibleArea(true, false, kv::layout::ScaledRect(visible_, 1.25));
        break;
    case ID_LAYOUT_FULL_EXTENT:
        SetVisibleArea(true, true, page_);
        break;
    case ID_LAYOUT_PREVIOUS_EXTENT:
        // Moves through the history without recording, otherwise going back would itself add an
        // entry. A null result means there is nowhere to go.
        if (const CKvVovRect* e = history_.back()) SetVisibleArea(false, false, *e);
        break;
    case ID_LAYOUT_NEXT_EXTENT:
        if (const CKvVovRect* e = history_.forward()) SetVisibleArea(false, false, *e);
        break;
    default:
        break;
    }
}

void CLayoutView::OnToggleDraftMode()
{
    draftMode_ = !draftMode_;
    const auto frames = CollectMapFrameElements();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (auto f = it->query<IMapFrameElement>()) f->setDraftMode(draftMode_);
    // Without map frames the look of the page does not depend on the mode, so the flag changes but
    // nothing is repainted or marked modified.
    if (frames.empty()) return;
    update();
    markModified();
}

// ---- The layout tools on the page: trackers run by the layout target ----

namespace kv::layout {

CKvVovRect TrackedZoomArea(const CKvVovRect& visible, const WKSEnvelope& box, bool zoomIn)
{
    // Each axis on its own: a click (no extent) scales the visible extent
    // about the clicked coordinate; a box zooms in to itself, or out so that
    // what is visible now fits into it.
    auto axis = [zoomIn](double visibleExtent, double lo, double hi, double& outLo, double& outHi) {
        const double e = hi - lo;
        double extent = 0;
        if (e == 0)
            extent = visibleExtent * (zoomIn ? 0.8 : 1.25);
        else
            extent = zoomIn ? e : visibleExtent * visibleExtent / e;
        const double centre = (lo + hi) / 2;
        outLo = centre - extent / 2;
        outHi = centre + extent / 2;
    };
    CKvVovRect r = visible;
    axis(RectWidth(visible), box.minx, box.maxx, r.left, r.right);
    axis(RectHeight(visible), box.miny, box.maxy, r.bottom, r.top);
    return r;
}

}  // namespace kv::layout

// Runs one drag from start to finish: track returns when the drag is over, while the mouse events
// in between still arrive through this view's handlers. trackerBusy_ keeps them from starting a
// second tracker. The tool matters only when not panning.
void CLayoutView::runPageTracker(bool pan, int tool)
{
    if (!target_ || trackerBusy_) return;
    trackerBusy_ = true;
    kv::com::ComPtr<IMouseHandler> tracker;
    if (pan)
        tracker = kv::com::ComPtr<IMouseHandler>(static_cast<IEnvelopeTracker*>(kv::com::make<kv::engine::PanTracker>().get()));
    else
        tracker = kv::com::ComPtr<IMouseHandler>(static_cast<IEnvelopeTracker*>(kv::com::make<kv::engine::EnvelopeTracker>().get()));
    // The drag shows this picture (moved, or under the rubber box).
    pagePicture_ = grab();
    kv::com::ComPtr<IGeometry> result = target_->track(tracker.get());
    // The still picture is dropped as soon as the drag ends, so that the next painting shows the
    // live page again.
    pagePicture_ = QPixmap();
    trackerBusy_ = false;
    if (!result) {
        update();
        return;
    }
    const WKSEnvelope b = result->extent2D();
    if (pan) {
        // The tracker's point is the new centre of the visible area.
        const double dx = b.minx - kv::layout::CentreX(visible_), dy = b.miny - kv::layout::CentreY(visible_);
        // A shift below one page unit on both axes counts as no pan: the page is only repainted,
        // and no history entry is made.
        if (std::abs(dx) >= 1 || std::abs(dy) >= 1) {
            CKvVovRect moved = visible_;
            moved.left += dx;
            moved.right += dx;
            moved.top += dy;
            moved.bottom += dy;
            SetVisibleArea(true, false, moved);
        } else {
            update();
        }
        return;
    }
    // The result is also widened, so a click zooming in on 200 visible units goes to 160 and then
    // to about 170.7.
    SetVisibleArea(true, true, kv::layout::TrackedZoomArea(visible_, b, tool == ID_LAYOUT_ZOOM_IN));
}

namespace {

int32_t buttonsOf(Qt::MouseButtons b)
{
    return ((b & Qt::LeftButton) ? kButtonLeft : 0) | ((b & Qt::RightButton) ? kButtonRight : 0) |
           ((b & Qt::MiddleButton) ? kButtonMiddle : 0);
}

int32_t shiftOf(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? kShiftKey : 0) | ((m & Qt::ControlModifier) ? kCtrlKey : 0) |
           ((m & Qt::AltModifier) ? kAltKey : 0);
}

}  // namespace

void CLayoutView::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // The target hears of the press before any check below, because a running tracker gets its
    // input through it.
    if (target_) target_->OnMouseDown(buttonsOf(e->buttons() | e->button()), shiftOf(e->modifiers()), at.x(), at.y());
    // A press during a tracking belongs to the tracker.
    if (!pageSetUp() || trackerBusy_) return;
    // Asked before the middle button is handled, so a user tool is told of a middle press even
    // though the page then pans.
    const bool userTool = toUserTool("MouseDown", e);
    if (e->button() == Qt::MiddleButton) {
        // The middle button pans the page whatever the tool.
        const QCursor kept = cursor();
        // The cursor can be put back right after the call because runPageTracker does not return
        // until the drag has ended.
        setCursor(Qt::ClosedHandCursor);
        runPageTracker(true, ID_LAYOUT_PAN);
        setCursor(kept);
        return;
    }
    // The order sets the priority: a press taken by the user tool or by selection never reaches
    // the later handlers, nor the zoom and pan trackers.
    if (userTool || selectToolPress(e) || mapToolPress(e)) return;
    const int tool = mapViewSettings().currentToolId;
    if (e->button() != Qt::LeftButton || (tool != ID_LAYOUT_ZOOM_IN && tool != ID_LAYOUT_ZOOM_OUT && tool != ID_LAYOUT_PAN))
        return;
    runPageTracker(tool == ID_LAYOUT_PAN, tool);
}

void CLayoutView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    double x = 0, y = 0;
    if (pagePointAt(at, x, y)) Q_EMIT pagePointerMoved(at, x, y);
    if (target_) target_->OnMouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), at.x(), at.y());
    // While a tracker runs, each move only repaints the page to show the drag; the user, map and
    // select tools do not see it.
    if (target_ && target_->activeTracker()) {
        update();
        return;
    }
    if (toUserTool("MouseMove", e)) return;
    if (!mapToolMove(e)) selectToolMove(e);
}

void CLayoutView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (target_) {
        // Read before the release is passed on, since that may end the tracker. Asked afterwards,
        // the release that finished a drag could go on to the tools as well.
        const bool tracking = target_->activeTracker() != nullptr;
        target_->OnMouseUp(at.x(), at.y());
        if (tracking) return;
    }
    // A middle-button release ends a pan; the user tool hears only of its press.
    if (e->button() != Qt::MiddleButton && toUserTool("MouseUp", e)) return;
    if (e->button() == Qt::LeftButton && !mapToolRelease(e)) selectToolRelease(e);
}

void CLayoutView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (target_) {
        // Remembered before the call for the same reason: the double click may end the tool, and
        // it would then look as if none had been active.
        const bool tool = target_->currentTool() != nullptr;
        target_->OnDoubleClick();
        // A drawing tool's double click ends its shape; it is no second press.
        if (tool) return;
    }
    if (toUserTool("DblClick", e)) return;
    // With Select Graphics a double click opens the properties of the element under it.
    if (e->button() == Qt::LeftButton && mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS && !trackerBusy_ &&
        pageSetUp()) {
        // The element under the pointer is selected first, so the properties opened are those of
        // what was clicked. If nothing ends up selected, the event goes on to the base class.
        SelectElementsAt(e->position().toPoint(), false);
        auto s = selection();
        if (s && s->selectedCount() > 0) {
            OnElementProperties();
            return;
        }
    }
    LayoutViewPlaceholder::mouseDoubleClickEvent(e);
}

void CLayoutView::wheelEvent(QWheelEvent* e)
{
    e->accept();
    int d = e->angleDelta().y();
    // Purely horizontal scrolling has no vertical delta and is ignored. Below, only the sign of
    // the delta counts, so each event is one zoom step however far the wheel turned.
    if (!pageSetUp() || d == 0) return;
    // Below 0 zooms in; the options say which way rolling forward goes.
    if (mapViewSettings().upzoomout == 0) d = -d;
    if (e->modifiers() & Qt::ControlModifier) {
        // Ctrl gives finer steps, a tenth instead of the fixed zoom's quarter, and 1 / 1.1 exactly
        // undoes 1.1.
        SetVisibleArea(true, false, kv::layout::ScaledRect(visible_, d < 0 ? 1 / 1.1 : 1.1));
    } else if (e->modifiers() & Qt::ShiftModifier) {
        // Shift zooms the map of the current frame.
        CKestrava3App* app = CKestrava3App::theApp();
        CMainFrame* frame = app ? app->mainFrame() : nullptr;
        // Goes through the frame's command router with the map's own zoom commands, so the page
        // zoom and its history are not changed here.
        if (frame && frame->router()) frame->router()->execute(d < 0 ? ID_FIXED_ZOOM_IN : ID_FIXED_ZOOM_OUT);
    } else {
        OnLayoutZoom(d < 0 ? ID_LAYOUT_FIXED_ZOOM_IN : ID_LAYOUT_FIXED_ZOOM_OUT);
    }
}
