/*
 * Drives a map control with synthetic Qt mouse, wheel and key events and checks the picture, the
 * extent and the events it raises. The fixture gives each test a new 400 x 200 control showing a
 * map of countries, already drawn once, with a recording sink connected and its log emptied. Tests
 * then act on the control or its widget and read the extent, the transformation or the log. The
 * transformation follows the control's extent, so a value that describes the earlier view must be
 * read before the action that changes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

#include <atomic>
#include <cmath>
#include <set>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/control/MapCtrl.h"
#include "engine/control/MapCtrlEventSink.h"
#include "engine/control/NavigationTools.h"
#include "tests/engine/control/SlowLayer.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// Records every event as one line.
class RecordingSink : public MapCtrlEventSink {
public:
    // In order of arrival. Tests compare the whole vector, so an extra, lost or swapped event
    // fails them as much as a wrong one.
    std::vector<std::string> log;
    void onMouseDown(int32_t b, int32_t s, int32_t x, int32_t y, double mx, double my) override { add("down", b, s, x, y, mx, my); }
    void onMouseUp(int32_t b, int32_t s, int32_t x, int32_t y, double mx, double my) override { add("up", b, s, x, y, mx, my); }
    void onMouseMove(int32_t b, int32_t s, int32_t x, int32_t y, double mx, double my) override { add("move", b, s, x, y, mx, my); }
    void onDoubleClick() override { log.push_back("dbl"); }
    void onKeyDown(int32_t k, int32_t s) override { log.push_back("keydown " + std::to_string(k) + " " + std::to_string(s)); }
    void onKeyUp(int32_t k, int32_t s) override { log.push_back("keyup " + std::to_string(k) + " " + std::to_string(s)); }
    void onBeforeDraw() override { log.push_back("draw"); }
    void onDrawCancelled() override { log.push_back("cancelled"); }
    void onDrawFinished() override { log.push_back("finished"); }
    void onExtentUpdated() override { log.push_back("extent"); }
    // Map position of the last mouse event. It stays out of the log lines, so comparing those
    // doesn't depend on how a double is printed.
    double lastMapX = 0, lastMapY = 0;

private:
    // Builds lines such as "down 1 1 10,20": event, button, shift state, then the position in
    // pixels.
    void add(const char* what, int32_t b, int32_t s, int32_t x, int32_t y, double mx, double my)
    {
        lastMapX = mx;
        lastMapY = my;
        log.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    }
};

// Delivers the event at once: the widget's handler has returned when this returns, so the event
// can live on the stack.
void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, mods);
    QApplication::sendEvent(w, &e);
}
// Queues the event for the next time events are run. Qt takes ownership of a posted event and
// deletes it after delivery, so it must come from the heap.
void post(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held)
{
    QApplication::postEvent(w, new QMouseEvent(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier));
}

class MapCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Initialised by the first test that gets here, so the classes are registered once per
        // process, however many tests run.
        static bool once = [] {
            registerCartoClasses();
            return true;
        }();
        (void)once;
        ctrl = MapCtrl::create();
        ctrl->widget()->resize(400, 200);
        map = kv::com::make<Map>();
        auto world = kv::com::make<FeatureLayer>();
        world->openData(kv::test::samplePath("world.gpkg"));
        auto fill = kv::com::make<SimpleFillSymbol>();
        fill->setColor(0x00A000);  // green countries
        auto r = kv::com::make<SimpleRenderer>();
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get())));
        world->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
        map->add(static_cast<IMapLayer*>(world.get()));
        sink = kv::com::make<RecordingSink>();
        ComPtr<IConnectionPoint> cp;
        ctrl.query<IConnectionPointContainer>()->FindConnectionPoint(_IMapCtrlEvents::iid, cp.put());
        link = kv::com::Connection(cp, static_cast<_IMapCtrlEvents*>(sink.get()));
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        ctrl->drawNow();
        // Drops what connecting the map and the first drawing logged, so each test's log starts
        // with its own actions.
        sink->log.clear();
    }
    // A tool holds the control it works on: let go of it, as the map view does
    // when it goes, so the control goes at the end of the test.
    void TearDown() override { ctrl->setCurrentTool(nullptr); }
    ComPtr<IMapCtrl> ctrl;
    ComPtr<Map> map;
    ComPtr<RecordingSink> sink;
    // Declared last, so it is destroyed first, while the sink and the control it joins still
    // exist.
    kv::com::Connection link;
};

}  // namespace

TEST_F(MapCtrlTest, DrawsTheMapIntoItsPicture)
{
    const QImage img = ctrl->picture();
    ASSERT_EQ(img.size(), QSize(400, 200));
    const WKSEnvelope e = ctrl->extent();
    EXPECT_LE(e.minx, -179.9);
    EXPECT_GE(e.maxx, 179.9) << "a new map is shown at its full extent";
    auto t = ctrl->display()->transformation();
    auto colorAt = [&](double lon, double lat) {
        // Goes through the control's own transformation, so the samples stay on the same places if
        // the size or extent of the view changes.
        const QPointF d = t->mapToDevice(lon, lat);
        return img.pixelColor(d.toPoint());
    };
    const QColor brazil = colorAt(-50, -10), pacific = colorAt(-140, 0);
    // The fill's green is 0xA0, or 160, and its red is 0. The loose limits leave room for small
    // differences in rendering.
    EXPECT_GT(brazil.green(), 120);
    EXPECT_LT(brazil.red(), 60) << "a country is filled green";
    EXPECT_EQ(pacific, QColor(Qt::white)) << "the ocean shows the background";
}

TEST_F(MapCtrlTest, DrawsAntialiasedUnlessTurnedOff)
{
    // Green countries with black outlines on white: edges blend only with antialiasing.
    auto colours = [&] {
        // Counts the distinct pixel values of the whole picture. Blended edges add many shades
        // between the three plain colours.
        std::set<QRgb> seen;
        const QImage img = ctrl->picture();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
        return seen.size();
    };
    EXPECT_TRUE(ctrl->antialiasing());
    EXPECT_GT(colours(), 20u);
    ctrl->setAntialiasing(false);
    // The setting shows only in a new drawing, and the picture read next must already hold it.
    ctrl->drawNow();
    EXPECT_LE(colours(), 3u) << "white, green and black";
}

TEST_F(MapCtrlTest, RubberBandZoomAndPanChangeTheExtent)
{
    ComPtr<ITool> zoom(static_cast<ITool*>(kv::com::make<ZoomInTool>().get()));
    ASSERT_TRUE(ctrl->setCurrentTool(zoom.get()));
    auto t = ctrl->display()->transformation();
    // Taken before the drag, because the zoom changes this same transformation. The box is 200 x
    // 100 pixels, 2:1 like the control, so the new extent can match it exactly without being
    // widened to fit.
    const WKSPoint p0 = t->deviceToMap(100, 50), p1 = t->deviceToMap(300, 150);
    QWidget* w = ctrl->widget();
    // The tool tracks modally from the press: the rest arrives while it tracks.
    post(w, QEvent::MouseMove, {200, 100}, Qt::NoButton, Qt::LeftButton);
    post(w, QEvent::MouseButtonRelease, {300, 150}, Qt::LeftButton, Qt::NoButton);
    // Must come after the two posts: this call returns only when the tracking is over, and the
    // queued release is what ends it.
    send(w, QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton);
    WKSEnvelope e = ctrl->extent();
    EXPECT_NEAR(e.minx, p0.x, 1e-6);
    EXPECT_NEAR(e.maxx, p1.x, 1e-6);
    // Device y grows downwards and map y upwards, so the press at y = 50 gives the top edge and
    // the release at y = 150 the bottom.
    EXPECT_NEAR(e.maxy, p0.y, 1e-6);
    EXPECT_NEAR(e.miny, p1.y, 1e-6);

    ComPtr<ITool> pan(static_cast<ITool*>(kv::com::make<PanTool>().get()));
    ASSERT_TRUE(ctrl->setCurrentTool(pan.get()));
    // Read after the zoom, as the pan happens at the new scale.
    const double mupp = t->mapUnitsPerPixel();
    post(w, QEvent::MouseMove, {150, 80}, Qt::NoButton, Qt::LeftButton);
    post(w, QEvent::MouseButtonRelease, {160, 90}, Qt::LeftButton, Qt::NoButton);
    // The pan is measured from this press to the release: 200 - 160 = 40 pixels across and 100 -
    // 90 = 10 up. The move to (150, 80) on the way leaves no trace in the result.
    send(w, QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    const WKSEnvelope after = ctrl->extent();
    // Dragging 40 px left and 10 px up moves the view right and down.
    EXPECT_NEAR(after.minx - e.minx, 40 * mupp, 1e-6);
    EXPECT_NEAR(after.miny - e.miny, -10 * mupp, 1e-6);
}

TEST_F(MapCtrlTest, WheelZoomKeepsThePointUnderTheCursor)
{
    auto t = ctrl->display()->transformation();
    const QPoint at(300, 60);
    const WKSPoint before = t->deviceToMap(at.x(), at.y());
    const double widthBefore = ctrl->extent().maxx - ctrl->extent().minx;
    // Qt reports a wheel notch as 120 units, so 240 is two notches, each zooming by 1.25. The
    // width shrinks by 1.25 * 1.25 = 1.5625.
    QWheelEvent wheel(QPointF(at), ctrl->widget()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ctrl->widget(), &wheel);
    // Same pixel, new extent: an equal map position means the zoom was centred on the cursor and
    // not on the middle of the view.
    const WKSPoint after = t->deviceToMap(at.x(), at.y());
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_NEAR(widthBefore / (ctrl->extent().maxx - ctrl->extent().minx), 1.25 * 1.25, 1e-9) << "two steps";
}

TEST_F(MapCtrlTest, EventsReachSinksInOrderWithCoordinates)
{
    QWidget* w = ctrl->widget();
    const WKSPoint m = ctrl->display()->transformation()->deviceToMap(10, 20);
    // This press serves only to check the map coordinates; the log is emptied after it and the
    // sequence starts again.
    send(w, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(sink->lastMapX, m.x);
    EXPECT_DOUBLE_EQ(sink->lastMapY, m.y);
    sink->log.clear();
    send(w, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // A move has no button of its own, so the 1 in its log line comes from the buttons held. The
    // release is the opposite: nothing is held any more and the 1 is the button let go.
    send(w, QEvent::MouseMove, {12, 22}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    send(w, QEvent::MouseButtonRelease, {12, 22}, Qt::LeftButton, Qt::NoButton);
    send(w, QEvent::MouseButtonDblClick, {12, 22}, Qt::RightButton, Qt::RightButton);
    QKeyEvent kd(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier);
    QApplication::sendEvent(w, &kd);
    QKeyEvent ku(QEvent::KeyRelease, Qt::Key_Delete, Qt::ShiftModifier);
    QApplication::sendEvent(w, &ku);
    ctrl->centreAt(10, 10);
    ctrl->drawNow();
    // Shift is logged as 1 and Control as 2. Keys arrive as Windows virtual key codes, 90 for Z
    // and 46 for Delete, not as Qt's own values. The double click gives "dbl" alone, with no
    // "down" beside it.
    const std::vector<std::string> expected = {
        "down 1 1 10,20", "move 1 2 12,22", "up 1 0 12,22", "dbl", "keydown 90 0", "keyup 46 1",
        "extent", "draw", "finished"};
    EXPECT_EQ(sink->log, expected);
}

TEST_F(MapCtrlTest, AZoomWhileALayerDrawsStopsItAndDrawsAgainWithoutWaiting)
{
    // At most 400 questions with a sleep of at least half a millisecond after each: left alone, a
    // drawing takes 200 ms or more. That is what gives the 100 ms limit below its meaning.
    auto slow = kv::com::make<kv::test::SlowLayer>(400);
    map->add(static_cast<IMapLayer*>(slow.get()));
    sink->log.clear();
    ctrl->refresh();
    // Waits while running events, until the worker is inside the layer. Zooming earlier could find
    // no drawing to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->draws > 0; }, 5000));
    EXPECT_TRUE(ctrl->isDrawing());
    EXPECT_TRUE(slow->onWorker) << "layers draw off the window's thread";
    // A wheel step while the layer draws: handled at once, the drawing stops.
    QElapsedTimer clock;
    clock.start();
    ctrl->zoomAt(2, 200, 100);
    QCoreApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 100) << "the window never waits for the drawing";
    // Covers both the end of the stopped drawing and the whole of the second one, which runs to
    // its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctrl->isDrawing(); }, 5000));
    EXPECT_GE(slow->draws, 2) << "drawn again after the stop";
    EXPECT_GE(slow->stoppedEarly, 1);
    // The extent changes before the first drawing is reported cancelled, and only then does the
    // second begin. The cancelled drawing gives no "finished".
    const std::vector<std::string> expected = {"draw", "extent", "cancelled", "draw", "finished"};
    EXPECT_EQ(sink->log, expected);
}
