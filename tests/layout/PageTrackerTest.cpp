// The page's navigation tools run as trackers through the layout target:
// Layout Zoom In and Out (click or box), Layout Pan and the middle button,
// and Esc ending a drag without a change.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "engine/control/Trackers.h"
#include "layout/CLayoutTarget.h"
#include "layout/PageRects.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// Takes the edges in the order left, top, right, bottom, the order of CKvVovRect's own
// initialisers, while WKSEnvelope lists minx, miny, maxx, maxy. The checks don't stop at the first
// failure, so a wrong area reports every edge that is off, labelled with what.
void expectRect(const CKvVovRect& r, double l, double t, double rt, double b, const char* what)
{
    EXPECT_NEAR(r.left, l, 1e-9) << what;
    EXPECT_NEAR(r.top, t, 1e-9) << what;
    EXPECT_NEAR(r.right, rt, 1e-9) << what;
    EXPECT_NEAR(r.bottom, b, 1e-9) << what;
}

// A drag as the window system delivers it while the press handler runs the
// tracking loop: the moves and the release wait in the queue.
void dragWhileTracking(QWidget* w, Qt::MouseButton button, QPoint from, QPoint to, bool escape = false)
{
    // A plain click (from equal to to) posts no move, so the tracker sees a press and a release at
    // one point.
    if (from != to)
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, button, {}));
    // Esc is queued between the move and the release, so it arrives after the drag has covered its
    // distance and before the button comes up.
    if (escape) QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // Posted events belong to Qt's queue, which deletes them, hence the new; the press below is
    // sent directly and can live on the stack.
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(to), w->mapToGlobal(QPointF(to)), button, {}, {}));
    // The press goes last because sendEvent returns once the handler is done. The loop inside that
    // handler takes the queued events; sent first, the press would find no release waiting for it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), w->mapToGlobal(QPointF(from)), button, button, {});
    QCoreApplication::sendEvent(w, &press);
}

}  // namespace

// Page y grows upwards, so top is larger than bottom in the areas here.
TEST(TrackedZoomArea, ClicksScaleAboutThePointAndBoxesZoomPerAxis)
{
    const CKvVovRect visible{0, 100, 200, 0, 0.001};
    struct Case {
        WKSEnvelope box;
        bool zoomIn;
        CKvVovRect expected;
        const char* what;
    };
    // The visible area is 200 wide and 100 high. A click in at (50, 40) gives 160 by 80 about that
    // point: -30 to 130 and 80 to 0. Zooming out with the 50 by 25 box gives 200*200/50 = 800 and
    // 100*100/25 = 400 about its centre (35, 32.5). The flat box keeps its own 10 to 60 across and
    // takes 100*0.8 = 80 about y = 20.
    const Case cases[] = {
        {{50, 40, 50, 40}, true, {-30, 80, 130, 0}, "click in: 0.8 about the point"},
        {{50, 40, 50, 40}, false, {-75, 102.5, 175, -22.5}, "click out: 1.25 about the point"},
        {{10, 20, 60, 45}, true, {10, 45, 60, 20}, "box in: the box"},
        {{10, 20, 60, 45}, false, {-365, 232.5, 435, -167.5}, "box out: E*E/e about the box's centre"},
        {{10, 20, 60, 20}, true, {10, 60, 60, -20}, "a flat box zooms its height as a click"},
    };
    for (const Case& c : cases) {
        const CKvVovRect r = kv::layout::TrackedZoomArea(visible, c.box, c.zoomIn);
        expectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, c.what);
    }
}

TEST_F(LayoutProgram, ALayoutZoomInClickZoomsAboutThePointAndWidens)
{
    paintPage();
    ASSERT_TRUE(run(ID_LAYOUT_ZOOM_IN));
    const CKvVovRect before = layout->visibleArea();
    const QPoint at(400, 300);
    const QPointF p = layout->DeviceToPagePoint(QPointF(at));
    dragWhileTracking(layout, Qt::LeftButton, at, at);
    const double w = kv::layout::RectWidth(before) * 0.8, h = kv::layout::RectHeight(before) * 0.8;
    // The margin is a thirtieth of the already scaled size and is added on both sides: an area 300
    // wide becomes 240, then 8 more at each edge, 256 in all.
    expectRect(layout->requestedArea(), p.x() - w / 2 - w / 30, p.y() + h / 2 + h / 30, p.x() + w / 2 + w / 30,
               p.y() - h / 2 - h / 30, "0.8 of the area about the click, widened by a thirtieth");
    // Once the press has been handled the tracker must be gone, or the next press would find one
    // still active.
    EXPECT_EQ(layout->layoutTarget()->activeTracker(), nullptr);
}

TEST_F(LayoutProgram, LayoutPanAndTheMiddleButtonMoveThePageAndEscLeavesIt)
{
    paintPage();
    ASSERT_TRUE(run(ID_LAYOUT_PAN));
    const CKvVovRect before = layout->visibleArea();
    dragWhileTracking(layout, Qt::LeftButton, {400, 300}, {300, 250});
    // The drag goes 100 pixels left and 50 up. The page follows the mouse, so the visible centre
    // moves the other way: right by dx and, with page y growing upwards, down by dy.
    const double dx = layout->DeviceToPageDistance(100), dy = layout->DeviceToPageDistance(50);
    EXPECT_NEAR(kv::layout::CentreX(layout->visibleArea()), kv::layout::CentreX(before) + dx, 1e-6);
    EXPECT_NEAR(kv::layout::CentreY(layout->visibleArea()), kv::layout::CentreY(before) - dy, 1e-6);

    // Esc during the drag: nothing moves.
    const CKvVovRect moved = layout->visibleArea();
    dragWhileTracking(layout, Qt::LeftButton, {400, 300}, {200, 100}, true);
    expectRect(layout->visibleArea(), moved.left, moved.top, moved.right, moved.bottom, "cancelled");

    // A drag of less than a page millimetre changes nothing either.
    ASSERT_TRUE(run(ID_DRAW_SELECT_GRAPHICS));
    // The select tool is current here, so the middle button pans without the pan tool.
    dragWhileTracking(layout, Qt::MiddleButton, {400, 300}, {401, 300});
    expectRect(layout->visibleArea(), moved.left, moved.top, moved.right, moved.bottom, "too short");
    // The cancelled and the short drag left the area alone, so moved is still the starting point.
    // Dragging 60 pixels right moves the centre left by the same page distance.
    dragWhileTracking(layout, Qt::MiddleButton, {400, 300}, {460, 300});
    EXPECT_NEAR(kv::layout::CentreX(layout->visibleArea()), kv::layout::CentreX(moved) - layout->DeviceToPageDistance(60),
                1e-6);
}

TEST(LayoutTarget, AToolThatRefusesToGoStaysCurrent)
{
    // A tool with a switchable answer to deactivate. It counts the hooks it is given, leaving out
    // null ones, so the count tells how often it was set up as the current tool.
    struct Tool : kv::com::ComObject<ITool> {
        bool willGo = true;
        int hooks = 0;
        QCursor cursor() override { return QCursor(Qt::CrossCursor); }
        bool deactivate() override { return willGo; }
        void setHook(IUnknown* hook) override { hooks += hook ? 1 : 0; }
        void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
        void mouseMove(int32_t, int32_t, int32_t, int32_t) override {}
        void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
        void doubleClick() override {}
        void keyDown(int32_t, int32_t) override {}
        void keyUp(int32_t, int32_t) override {}
        bool contextMenu(int32_t, int32_t) override { return false; }
    };
    auto target = kv::com::make<CLayoutTarget>();
    auto first = kv::com::make<Tool>(), second = kv::com::make<Tool>();
    ASSERT_TRUE(target->SetCurrentTool(first.get()));
    ASSERT_TRUE(target->SetCurrentTool(first.get()));
    EXPECT_EQ(first->hooks, 1) << "the same tool again is not set up again";
    first->willGo = false;
    // The refusal has to reach the caller as false and leave first in place; when first agrees to
    // go, the same call succeeds.
    EXPECT_FALSE(target->SetCurrentTool(second.get()));
    EXPECT_EQ(target->currentTool().get(), static_cast<ITool*>(first.get()));
    first->willGo = true;
    EXPECT_TRUE(target->SetCurrentTool(second.get()));
    EXPECT_EQ(target->currentTool().get(), static_cast<ITool*>(second.get()));
    // Without a display there is nothing to track on.
    auto tracker = kv::com::make<kv::engine::EnvelopeTracker>();
    EXPECT_FALSE(target->track(tracker.get()));
}

TEST_F(LayoutProgram, CtrlWheelZoomsTheWholePageByATenthPerStep)
{
    paintPage();
    // Fixes the wheel direction the expectations below rely on: rolling back zooms out.
    mapViewSettings().upzoomout = 0;
    const CKvVovRect before = layout->visibleArea();
    auto wheel = [this](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(400, 300), layout->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(layout, &e);
    };
    // Rolled back with "roll forward zooms in": out by 1.1, whatever the distance.
    wheel(-360, Qt::ControlModifier);
    // Three notches of 120 in a single event still scale once: a width of 200 becomes 220, not
    // 200*1.1*1.1*1.1 = 266.2.
    EXPECT_NEAR(kv::layout::RectWidth(layout->requestedArea()), kv::layout::RectWidth(before) * 1.1, 1e-9);
    // Forward without Ctrl: the layout's fixed zoom in.
    const CKvVovRect out = layout->visibleArea();
    // The area is read again before this roll, because the first one changed it and the 0.8
    // applies to what is visible now.
    wheel(120, Qt::NoModifier);
    EXPECT_NEAR(kv::layout::RectWidth(layout->requestedArea()), kv::layout::RectWidth(out) * 0.8, 1e-9);
}
