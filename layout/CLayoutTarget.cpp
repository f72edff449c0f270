/*
 * Sends the page's mouse to the current tool, or to a tracker while a shape is being drawn.
 * track() runs a nested event loop, during which the mouse methods here are called again and feed
 * the tracker until the gesture ends. A press is recorded before it is passed on, because a tool
 * may call track() from its own handler and the tracker begins at the recorded point. track()
 * changes tracker_, cancel_ and trackingLocked_ for its duration and puts them back before it
 * returns.
 */
#include "layout/CLayoutTarget.h"

#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>

#include "engine/display/CancelTracker.h"
#include "platform/com/ComError.h"
#include "platform/framework/InterfaceThreadWait.h"

namespace {

// While a tracking runs the frame cannot be closed, and Esc ends the drag.
class TrackingFilter : public QObject {
public:
    explicit TrackingFilter(IMouseHandler* tracker) : tracker_(tracker) {}

protected:
    // Returning true keeps the event from the window: the close request is dropped, and Esc does
    // not also reach the current tool.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            tracker_->cancel();
            return true;
        }
        return false;
    }

private:
    // Not owned; track() holds a reference to the tracker for longer than the filter lives.
    IMouseHandler* tracker_;
};

}  // namespace

CLayoutTarget::CLayoutTarget()
{
    auto cancel = kv::com::make<kv::engine::CancelTracker>();
    // Clicks are part of the gesture, so they must not cancel it.
    cancel->setCancelOnClick(false);
    cancel->setProcessMessages(true);
    cancel->setCheckTime(500);
    ownCancel_ = kv::com::ComPtr<ICancelTracker>(static_cast<ICancelTracker*>(cancel.get()));
    cancel_ = ownCancel_;
}

CLayoutTarget::~CLayoutTarget()
{
    // The tool's answer does not keep it: the page is going.
    if (tool_) {
        tool_->deactivate();
        // The hook is this target, so the tool must let go of it before the target is gone.
        tool_->setHook(nullptr);
    }
}

kv::com::ComPtr<IDisplayTransformation> CLayoutTarget::displayTransformation()
{
    return display_ ? display_->transformation() : kv::com::ComPtr<IDisplayTransformation>();
}

void CLayoutTarget::refresh()
{
    if (window_) window_->update();
}

void CLayoutTarget::setOverlay(std::vector<MapOverlayItem> items)
{
    // Clearing an overlay that is already empty costs no repaint.
    if (items.empty() && overlay_.empty()) return;
    overlay_ = std::move(items);
    if (window_) window_->update();
}

void CLayoutTarget::setCancelTracker(ICancelTracker* tracker)
{
    // cancel_ is handed out and used without a null test, so null is refused here.
    if (!tracker) throw kv::com::ComError(E_POINTER, ITrackTarget::iid, "No cancel tracker.");
    cancel_ = tracker;
}

kv::com::ComPtr<IGeometry> CLayoutTarget::track(IMouseHandler* tracker)
{
    if (!tracker || trackingLocked_ || !display_) return {};
    trackingLocked_ = true;
    // Events served below may drop the last outside reference to the target or the tracker, so
    // both are held until the return.
    kv::com::ComPtr<ITrackTarget> keepAlive(static_cast<ITrackTarget*>(this));
    kv::com::ComPtr<IMouseHandler> keepTracker(tracker);
    tracker_ = tracker;
    tracker->begin(display_.get(), lastButtons_, lastShift_, last_.x(), last_.y());
    // The target's own cancel tracker serves the tracking, reset.
    kv::com::ComPtr<ICancelTracker> saved = cancel_;
    cancel_ = ownCancel_;
    cancel_->reset();
    TrackingFilter filter(tracker);
    QWidget* top = window_ ? window_->window() : nullptr;
    if (window_) {
        // With the mouse grabbed, moves and the release arrive even when the pointer leaves the
        // page. Close requests go to the top-level window, so that one is filtered as well.
        window_->grabMouse();
        window_->installEventFilter(&filter);
        if (top && top != window_) top->installEventFilter(&filter);
    }
    // track() hands back the shape the user draws, as a modal window hands
    // back its answer: the events are served here until the gesture ends
    // (Escape through the target's cancel tracker). Nothing long runs
    // meanwhile; a second tracking is refused (trackingLocked_), and a page
    // window that goes ends the wait.
    const kv::framework::InterfaceThreadWait waiting(QStringLiteral("with a shape the user draws on the page"));
    QEventLoop loop;
    while (tracker_ && tracker->tracking() && cancel_->continueDrawing() && window_)
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    // window_ turns null when the widget is destroyed during the loop, so it is tested again.
    if (window_) {
        window_->releaseMouse();
        window_->removeEventFilter(&filter);
        if (top && top != window_) top->removeEventFilter(&filter);
    }
    kv::com::ComPtr<IGeometry> result;
    if (tracker_ && !cancel_->cancelled()) result = tracker->result();
    cancel_ = saved;
    tracker_ = nullptr;
    trackingLocked_ = false;
    if (window_) window_->update();
    return result;
}

bool CLayoutTarget::SetCurrentTool(ITool* tool)
{
    // A running gesture is ended first, even if the current tool then refuses to go.
    if (tracker_) tracker_->cancel();
    if (tool_) {
        if (kv::com::sameObject(tool_.get(), tool)) return true;
        if (!tool_->deactivate()) return false;
        tool_->setHook(nullptr);
    }
    tool_ = tool;
    QCursor cursor(Qt::ArrowCursor);
    if (tool_) {
        tool_->setHook(static_cast<ITrackTarget*>(this));
        cursor = tool_->cursor();
    }
    if (window_) window_->setCursor(cursor);
    return true;
}

void CLayoutTarget::OnMouseDown(int32_t buttons, int32_t shift, int32_t x, int32_t y)
{
    lastButtons_ = buttons;
    lastShift_ = shift;
    last_ = QPoint(x, y);
    if (tracker_)
        tracker_->mouseDown(buttons, shift, x, y);
    else if (tool_)
        tool_->mouseDown(buttons, shift, x, y);
}

void CLayoutTarget::OnMouseMove(int32_t buttons, int32_t shift, int32_t x, int32_t y)
{
    lastButtons_ = buttons;
    lastShift_ = shift;
    last_ = QPoint(x, y);
    if (tracker_)
        tracker_->mouseMove(buttons, shift, x, y);
    else if (tool_)
        tool_->mouseMove(buttons, shift, x, y);
}

void CLayoutTarget::OnMouseUp(int32_t x, int32_t y)
{
    // The release comes without buttons or keys, so those of the last press or move are passed on.
    if (tracker_)
        tracker_->mouseUp(lastButtons_, lastShift_, x, y);
    else if (tool_)
        tool_->mouseUp(lastButtons_, lastShift_, last_.x(), last_.y());
}

void CLayoutTarget::OnDoubleClick()
{
    if (tracker_)
        tracker_->doubleClick();
    else if (tool_)
        tool_->doubleClick();
}

void CLayoutTarget::OnKeyDown(int32_t key, int32_t shift)
{
    if (tool_) tool_->keyDown(key, shift);
}
