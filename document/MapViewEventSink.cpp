#include "document/MapViewEventSink.h"

#include <QElapsedTimer>
#include <QWidget>

#include "document/CKestrava3View.h"
#include "document/MapMiddlePan.h"
#include "document/MapTips.h"
#include "document/IDocumentFrame.h"
#include "document/ViewEventControl.h"
#include "document/IAutomationEvents.h"
#include "document/IMapViewEditTools.h"
#include "document/IUserToolEvents.h"
#include "engine/control/Trackers.h"
#include "engine/geometry/IGeometry.h"

namespace {

void fireMouse(const char* event, int32_t button, int32_t shift, int32_t x, int32_t y)
{
    automationEvents().fireMouseEvent(event, button, shift, x, y);
}

// The user tool written in Python that is the current tool hears the event.
void toUserTool(const char* event, int32_t button, int32_t shift, int32_t x, int32_t y, double mapX = 0, double mapY = 0)
{
    const int id = mapViewSettings().currentToolId;
    if (id < kv::ids::ID_USER_COMMAND_FIRST || id >= kv::ids::ID_USER_COMMAND_LAST) return;
    userToolEvents().userToolEvent(event, button, shift, x, y, mapX, mapY);
}

}  // namespace

void MapViewEventSink::onMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    if (!view_) return;
    view_->lastMousePoint_ = QPoint(x, y);
    fireMouse("MouseDown", button, shift, x, y);
    toUserTool("MouseDown", button, shift, x, y, mapX, mapY);
    if (button & kButtonMiddle) {
        view_->OnMiddleButtonDown(QPoint(x, y));
        return;
    }
    // The editing tools take the left button, and hear of the right one
    // before the context menu opens at its release.
    mapViewEditTools().toolMouse(IMapViewEditTools::ToolEvent::MouseDown, button, shift, x, y);
    if (button & kButtonRight) view_->setRightPressPoint(QPoint(x, y));
    // The Snap Tolerance tool has no tool object: the view draws its circle.
    if (button == kButtonLeft && mapViewSettings().currentToolId == kv::ids::ID_SNAP_TOLERANCE)
        view_->BeginSnapToleranceCircle(x, y);
}

void MapViewEventSink::onMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    if (!view_) return;
    // A middle-button release ends a pan; clients hear only of its press.
    if (button & kButtonMiddle) {
        view_->middlePan_->released(QPoint(x, y));
        return;
    }
    // A right click: the context menu first, then clients hear of the
    // release; a release right after another one opens nothing.
    if (button & kButtonRight) {
        static QElapsedTimer clock;
        if (!clock.isValid()) clock.start();
        view_->OnRightButtonRelease(QPoint(x, y), clock.elapsed());
        return;
    }
    mapViewEditTools().toolMouse(IMapViewEditTools::ToolEvent::MouseUp, button, shift, x, y);
    if (mapViewSettings().currentToolId == kv::ids::ID_SNAP_TOLERANCE) view_->FinishSnapToleranceCircle(button, x, y);
    fireMouse("MouseUp", button, shift, x, y);
    toUserTool("MouseUp", button, shift, x, y, mapX, mapY);
}

void MapViewEventSink::onMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    if (!view_) return;
    view_->lastMousePoint_ = QPoint(x, y);
    if (button & kButtonMiddle) {
        // Dragging with the middle button: the hand that holds the map.
        const auto control = ViewEventControl(*view_);
        view_->middlePan_->dragged(control ? control->widget() : nullptr, QPoint(x, y));
        return;
    }
    documentFrame().showCursorCoordinates(x, y, mapX, mapY);
    if (button == 0) view_->mapTips().pointerMoved();
    mapViewEditTools().toolMouse(IMapViewEditTools::ToolEvent::MouseMove, button, shift, x, y);
    if ((button & kButtonLeft) && mapViewSettings().currentToolId == kv::ids::ID_SNAP_TOLERANCE)
        view_->TrackSnapToleranceCircle(x, y);
    fireMouse("MouseMove", button, shift, x, y);
    toUserTool("MouseMove", button, shift, x, y, mapX, mapY);
}

void MapViewEventSink::onDoubleClick()
{
    if (!view_) return;
    mapViewEditTools().toolDoubleClick();
    automationEvents().fireEvent("DblClick", nullptr, nullptr);
    toUserTool("DblClick", 0, 0, 0, 0);
}

void MapViewEventSink::onKeyDown(int32_t keyCode, int32_t shift)
{
    if (!view_) return;
    // The tools that take keys hear of them first; the view's keys follow.
    mapViewEditTools().toolKeyDown(keyCode, shift);
    view_->OnMapKeyDown(keyCode, shift);
    automationEvents().fireValueEvent("KeyDown", {keyCode, shift});
    toUserTool("KeyDown", 0, shift, keyCode, 0);
}

void MapViewEventSink::onKeyUp(int32_t keyCode, int32_t shift)
{
    if (!view_) return;
    view_->OnMapKeyUp(keyCode, shift);
    automationEvents().fireValueEvent("KeyUp", {keyCode, shift});
    toUserTool("KeyUp", 0, shift, keyCode, 0);
}

void MapViewEventSink::onBeforeDraw()
{
    if (!view_) return;
    view_->PrepareDraw();
    automationEvents().fireEvent("DrawStarting", view_->controlMap().get(), nullptr);
}

void MapViewEventSink::onDrawCancelled()
{
    if (!view_) return;
    ++view_->cancelledDraws_;
    automationEvents().fireEvent("DrawCancelled", view_->controlMap().get(), nullptr);
    view_->mapDrawn_ = true;
}

void MapViewEventSink::onDrawFinished()
{
    if (view_) view_->AfterDraw();
}
