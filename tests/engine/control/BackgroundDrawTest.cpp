// The map control draws in the background: the picture it composes from its
// workers is the map drawn in one go, the window shows the drawing as far as
// it got, and the last picture moved and scaled while a new one is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/Labels.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/RasterLayer.h"
#include "engine/control/MapCtrl.h"
#include "engine/control/MapCtrlEventSink.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/CancelTracker.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "tests/engine/control/SlowLayer.h"
#include "tests/support/RealisticPolygons.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

template <class I, class T>
ComPtr<I> as(const ComPtr<T>& p)
{
    return ComPtr<I>(static_cast<I*>(p.get()));
}

ComPtr<ISymbol> fill(uint32_t colour)
{
    auto f = kv::com::make<SimpleFillSymbol>();
    f->setColor(colour);
    return as<ISymbol>(ComPtr<ISimpleFillSymbol>(f.get()));
}

ComPtr<FeatureLayer> layerOf(const char* file, ComPtr<IFeatureRenderer> renderer = {})
{
    auto l = kv::com::make<FeatureLayer>();
    l->openData(kv::test::samplePath(file));
    if (renderer) l->setRenderer(renderer.get());
    return l;
}

struct Registered {
    Registered()
    {
        registerCartoClasses();
        registerElementClasses();
    }
};

// Every kind of thing a map draws: countries by continent with a selection,
// rivers in a group, cities with labels, a raster in another system, a
// background and a graphic element.
ComPtr<Map> fullMap()
{
    static Registered once;
    auto map = kv::com::make<Map>();
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("continent");
    uv->addValue("South America", "South America", fill(0x00A000).get());
    uv->setDefaultSymbol(fill(0xC0C0C0).get());
    auto world = layerOf("world.gpkg", as<IFeatureRenderer>(uv));
    auto brazil = kv::com::make<SpatialFilter>();
    brazil->setWhereClause("name_long = 'Brazil'");
    world->select(static_cast<IFeatureFilter*>(brazil.get()), kSelectReplace);
    map->add(static_cast<IMapLayer*>(world.get()));
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("olinda_dem_utm25s.tif"));
    map->add(static_cast<IMapLayer*>(raster.get()));
    auto group = kv::com::make<GroupLayer>();
    group->add(static_cast<IMapLayer*>(layerOf("rivers.geojson").get()));
    map->add(static_cast<IMapLayer*>(group.get()));
    auto cities = layerOf("naturalearth_cities.shp");
    auto props = cities->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name");
    map->add(static_cast<IMapLayer*>(cities.get()));
    auto background = kv::com::make<SimpleFillSymbol>();
    background->setColor(0xF0E0D0);
    map->setBackground(static_cast<IFillSymbol*>(static_cast<ISimpleFillSymbol*>(background.get())));
    auto rect = kv::com::make<RectangleElement>();
    rect->setBox({-80, -50, -60, -40});
    map->layerAt(0).query<IGraphicsLayer>()->add(static_cast<IMapElement*>(rect.get()));
    return map;
}

// The same map drawn in one go through IMapDraw on the control's transformation.
QImage drawnInOneGo(IMap* map, IDisplayTransformation* t, ICancelTracker* tracker = nullptr)
{
    QImage img(t->deviceFrame().size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto display = kv::com::make<kv::engine::Display>();
    display->setTransformation(t);
    display->startDrawing(&p, QRect());
    kv::com::query<IMapDraw>(map)->drawLayers(display.get(), tracker);
    kv::com::query<IMapElements>(map)->drawElements(display.get(), tracker);
    display->finishDrawing();
    return img;
}

QImage windowImage(IMapCtrl* ctrl)
{
    QImage img(ctrl->widget()->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    ctrl->widget()->render(&img);
    return img;
}

// Pixels of two pictures of one size that differ by more than rounding:
// antialiased edges blended in two steps may round apart by a unit or two.
int differingPixels(const QImage& one, const QImage& other)
{
    int differ = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differ;
        }
    return differ;
}

bool greenish(QColor c) { return c.green() > 120 && c.red() < 60; }

// A control of 600 x 400 showing the map over South America (not drawn yet).
ComPtr<IMapCtrl> controlOn(Map* map)
{
    auto ctrl = MapCtrl::create();
    ctrl->widget()->resize(600, 400);
    ctrl->setCurrentMap(static_cast<IMap*>(map));
    ctrl->setExtent({-90, -60, -30, 15});
    return ctrl;
}


// Counts how the control's drawings end.
struct DrawEnds : MapCtrlEventSink {
    int cancelled = 0, finished = 0;
    void onDrawCancelled() override { ++cancelled; }
    void onDrawFinished() override { ++finished; }
    kv::com::Connection watch(IMapCtrl* ctrl)
    {
        ComPtr<IConnectionPoint> cp;
        kv::com::query<IConnectionPointContainer>(ctrl)->FindConnectionPoint(_IMapCtrlEvents::iid, cp.put());
        return kv::com::Connection(cp, static_cast<_IMapCtrlEvents*>(this));
    }
};

// A tiny view for drawings made directly.
ComPtr<IDisplayTransformation> smallView()
{
    auto view = kv::com::make<DisplayTransformation>();
    view->setDeviceFrame(QRect(0, 0, 16, 16));
    view->setVisibleBounds({0, 0, 1, 1});
    return ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(view.get()));
}

}  // namespace

TEST(BackgroundDraw, TheComposedPictureIsTheMapDrawnInOneGo)
{
    auto map = fullMap();
    auto ctrl = controlOn(map.get());
    ctrl->drawNow();
    const QImage composed = ctrl->picture().convertToFormat(QImage::Format_RGB32);
    const QImage direct = drawnInOneGo(map.get(), ctrl->display()->transformation().get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(composed.size(), direct.size());
    EXPECT_EQ(differingPixels(composed, direct), 0);
    // And the picture holds what was asked for: Brazil selected (cyan), the
    // rest of the continent green, the background where there is no land.
    auto t = ctrl->display()->transformation();
    auto at = [&](double x, double y) { return composed.pixelColor(t->mapToDevice(x, y).toPoint()); };
    EXPECT_EQ(at(-55, -12), QColor(0, 255, 255));
    EXPECT_TRUE(greenish(at(-65, -30)));
    EXPECT_EQ(at(-100 + 15, -55), QColor(0xD0, 0xE0, 0xF0));
}

TEST(BackgroundDraw, TheWindowShowsTheDrawingAsFarAsItGot)
{
    auto map = fullMap();
    auto slow = kv::com::make<kv::test::SlowLayer>();
    map->add(static_cast<IMapLayer*>(slow.get()));  // on top, never done
    auto ctrl = controlOn(map.get());
    auto t = ctrl->display()->transformation();
    const QPoint chile = t->mapToDevice(-65, -30).toPoint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl->isDrawing(); }, 2000));
    // The countries are drawn long before the slow layer: they show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return greenish(windowImage(ctrl.get()).pixelColor(chile)); }, 5000));
    EXPECT_TRUE(ctrl->isDrawing());
    slow->release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ctrl->isDrawing(); }, 5000));
}

TEST(BackgroundDraw, TheLastPictureFollowsAZoomUntilTheNewOneIsDrawn)
{
    auto map = fullMap();
    auto ctrl = controlOn(map.get());
    ctrl->drawNow();
    auto t = ctrl->display()->transformation();
    // Zoomed in twice about a point of Chile; the new drawing has not run yet.
    const QPointF chile = t->mapToDevice(-65, -30);
    ctrl->zoomAt(2, chile.x(), chile.y());
    ASSERT_FALSE(ctrl->isDrawing());
    const QImage shown = windowImage(ctrl.get());
    // A point of Argentina further out has moved away from Chile twice as far.
    const QPointF argentina = t->mapToDevice(-63, -36);
    EXPECT_TRUE(greenish(shown.pixelColor(argentina.toPoint())));
    EXPECT_TRUE(greenish(shown.pixelColor(chile.toPoint())));
    // Brazil's selection colour shows where Brazil is now.
    EXPECT_EQ(shown.pixelColor(t->mapToDevice(-52, -27).toPoint()), QColor(0, 255, 255));
}

TEST(BackgroundDraw, ADrawingCancelledInsideOneHugeFeatureStopsAndTheNextIsWhole)
{
    // One country of about 1.4 million vertices in 200,000 rings: a drawing
    // spends its first tens of milliseconds reading and decoding that one
    // feature. Cancelled there, it reports itself stopped; the next drawing
    // of the same control is the whole map.
    static Registered once;
    auto map = kv::com::make<Map>();
    auto country = kv::com::make<FeatureLayer>();
    country->openData(kv::test::coastlineFile(kv::test::scratchDir() + "/coastline.gpkg"));
    auto land = kv::com::make<SimpleRenderer>();
    land->setSymbol(fill(0x3060C0).get());
    country->setRenderer(static_cast<IFeatureRenderer*>(land.get()));
    map->add(static_cast<IMapLayer*>(country.get()));
    auto ctrl = MapCtrl::create();
    ctrl->widget()->resize(480, 270);
    const kv::test::LonLatBox b = kv::test::fittedTo(kv::test::coastlineBox(), 480, 270);
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    ctrl->setExtent({b.minx, b.miny, b.maxx, b.maxy});
    ctrl->drawNow();
    const QImage whole = ctrl->picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(whole.pixelColor(whole.width() / 2, whole.height() / 2), QColor(0xC0, 0x60, 0x30));  // land
    // Asked between bands, the mainland's fill paints the pixels of one call.
    auto t = ctrl->display()->transformation();
    auto asking = kv::com::make<CancelTracker>();
    EXPECT_TRUE(drawnInOneGo(map.get(), t.get(), asking.get()) == drawnInOneGo(map.get(), t.get()));
    auto ends = kv::com::make<DrawEnds>();
    const kv::com::Connection link = ends->watch(ctrl.get());
    // Cancelled at once, and a little later, while the one feature is read.
    for (int round = 0; round < 3; ++round) {
        ctrl->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl->isDrawing(); }, 2000));
        QThread::msleep(static_cast<unsigned long>(5 * round));
        ctrl->drawCancelTracker()->cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ctrl->isDrawing(); }, 5000));
        EXPECT_EQ(ends->cancelled, round + 1);
        EXPECT_EQ(ends->finished, 0);
    }
    ctrl->drawNow();
    EXPECT_EQ(ends->finished, 1);
    EXPECT_EQ(differingPixels(ctrl->picture().convertToFormat(QImage::Format_RGB32), whole), 0);
}

TEST(BackgroundDraw, ACancelledDrawingStopsAtOnceWhereNoCancelReaches)
{
    // A layer stands inside a read no cancel reaches: the control reports the
    // drawing stopped all the same, long before the read ends; the worker
    // finishes alone and its picture is thrown away.
    auto map = fullMap();
    auto slow = kv::com::make<kv::test::SlowLayer>();
    slow->release = true;
    map->add(static_cast<IMapLayer*>(slow.get()));
    auto ctrl = controlOn(map.get());
    ctrl->drawNow();
    const QImage whole = ctrl->picture().convertToFormat(QImage::Format_RGB32);
    auto ends = kv::com::make<DrawEnds>();
    const kv::com::Connection link = ends->watch(ctrl.get());
    slow->release = false;
    slow->deaf = true;
    ctrl->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->inside.load(); }, 5000));
    ctrl->drawCancelTracker()->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ctrl->isDrawing(); }, 5000));
    EXPECT_TRUE(slow->inside);
    EXPECT_EQ(ends->cancelled, 1);
    EXPECT_EQ(slow->stoppedEarly, 0);
    slow->release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slow->inside; }, 5000));
    QTest::qWait(20);  // the thrown-away drawing's end comes back and changes nothing
    EXPECT_EQ(ends->cancelled, 1);
    EXPECT_EQ(ends->finished, 0);
    EXPECT_EQ(differingPixels(ctrl->picture().convertToFormat(QImage::Format_RGB32), whole), 0);
    ctrl->drawNow();
    EXPECT_EQ(ends->finished, 1);
    EXPECT_EQ(differingPixels(ctrl->picture().convertToFormat(QImage::Format_RGB32), whole), 0);
}

TEST(BackgroundDraw, ALayerTellsWhyItsBackgroundDrawingFailed)
{
    static Registered once;
    auto map = kv::com::make<Map>();
    // A query stored before its data was opened, naming a field the data
    // lacks: it parses, and fails when the data is read.
    auto world = kv::com::make<FeatureLayer>();
    world->setDefinitionQuery("no_such_field = 1");
    world->openData(kv::test::samplePath("world.gpkg"));
    map->add(static_cast<IMapLayer*>(world.get()));
    auto ctrl = controlOn(map.get());
    ASSERT_TRUE(world->valid());
    ctrl->drawNow();
    EXPECT_FALSE(world->valid());
    EXPECT_NE(world->errorText().find("could not be drawn"), std::string::npos) << world->errorText();
}

TEST(BackgroundDraw, ADrawingIsDoneOnlyWhenItsEndIsReported)
{
    // The control keeps a stopped drawing until it is done and waits for it
    // when it goes: done must not come before the end is reported, which
    // reaches into the control.
    // The tasks wait until the start has returned, so the last of them (and
    // the report) is on a worker, never on this thread, which must go on.
    std::atomic<bool> reporting{false}, reported{false}, letGo{false}, started{false};
    BackgroundDrawing::Setup setup;
    setup.view = smallView();
    setup.finished = [&] {
        reporting = true;
        while (!letGo) QThread::msleep(1);
        reported = true;
    };
    std::vector<BackgroundDrawing::Task> tasks(2);
    for (int i = 0; i < 2; ++i)
        tasks[static_cast<size_t>(i)].steps.push_back({i, [&](IDisplay*, ICancelTracker*) {
                                                           while (!started) QThread::msleep(1);
                                                       }});
    auto drawing = BackgroundDrawing::start(std::move(setup), std::move(tasks));
    started = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporting.load(); }, 5000));
    QThread::msleep(20);
    EXPECT_FALSE(drawing->done()) << "every task returned, but the end is still being reported";
    letGo = true;
    drawing->wait();
    EXPECT_TRUE(drawing->done());
    EXPECT_TRUE(reported);
}

TEST(BackgroundDraw, TheProgramStopsEveryDrawingBeforeItsApplicationGoes)
{
    // A drawing nobody stops (its control never let go) would paint on while
    // the application object is taken down: the application's end stops and
    // waits for it; drawings made afterwards run as usual.
    auto slow = kv::com::make<kv::test::SlowLayer>();
    auto drawSlow = [&] {
        BackgroundDrawing::Setup setup;
        setup.view = smallView();
        std::vector<BackgroundDrawing::Task> tasks(1);
        tasks[0].steps.push_back({0, [slow](IDisplay* d, ICancelTracker* t) { slow->draw(kDrawPhaseGeography, d, t); }});
        return BackgroundDrawing::start(std::move(setup), std::move(tasks));
    };
    auto forgotten = drawSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->draws.load() == 1; }, 5000));
    BackgroundDrawing::stopAll();
    EXPECT_TRUE(forgotten->done());
    EXPECT_EQ(slow->stoppedEarly.load(), 1);

    auto next = drawSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->draws.load() == 2; }, 5000));
    QThread::msleep(20);
    EXPECT_FALSE(next->done()) << "a drawing after the stop is not stopped";
    slow->release = true;
    next->wait();
    EXPECT_EQ(slow->stoppedEarly.load(), 1);
}

TEST(BackgroundDraw, AStepWhosePictureCannotBeMadeIsLeftUndrawn)
{
    // A frame far too large for a picture: the step is skipped, the drawing
    // still ends (before, the worker's exception ended the program).
    auto view = kv::com::make<DisplayTransformation>();
    view->setDeviceFrame(QRect(0, 0, 200000, 200000));
    view->setVisibleBounds({0, 0, 1, 1});
    BackgroundDrawing::Setup setup;
    setup.view = ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(view.get()));
    std::atomic<int> drawn{0};
    std::vector<BackgroundDrawing::Task> tasks(1);
    tasks[0].steps.push_back({0, [&](IDisplay*, ICancelTracker*) { ++drawn; }});
    auto drawing = BackgroundDrawing::start(std::move(setup), std::move(tasks));
    drawing->wait();
    EXPECT_TRUE(drawing->done());
    EXPECT_EQ(drawn.load(), 0);
}

TEST(BackgroundDraw, ACancelledDrawingWhoseTasksWaitForAWorkerEndsAtOnce)
{
    // Every worker is busy with another drawing that hears no cancel; a
    // drawing cancelled while its tasks wait in the queue ends at once (its
    // end reported once), none of its steps runs later, and the drawing
    // after it is whole.
    BackgroundDrawing::stopAll();
    const int workers = BackgroundDrawing::workerCount();
    std::atomic<int> busy{0}, ranCancelled{0}, ranAfter{0}, ends{0};
    std::atomic<bool> letGo{false};
    auto drawing = [](std::vector<BackgroundDrawing::Task> tasks, std::function<void()> finished = {}) {
        BackgroundDrawing::Setup setup;
        setup.view = smallView();
        setup.finished = std::move(finished);
        return BackgroundDrawing::start(std::move(setup), std::move(tasks));
    };
    auto tasksOf = [](int n, std::function<void()> step) {
        std::vector<BackgroundDrawing::Task> tasks(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            tasks[static_cast<size_t>(i)].steps.push_back({i, [step](IDisplay*, ICancelTracker*) { step(); }});
        return tasks;
    };
    auto deaf = drawing(tasksOf(workers, [&] {
        ++busy;
        while (!letGo) QThread::msleep(1);
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.load() == workers; }, 5000));
    auto waiting = drawing(tasksOf(3, [&] { ++ranCancelled; }), [&] { ++ends; });
    EXPECT_FALSE(waiting->done());
    waiting->cancel();
    EXPECT_TRUE(waiting->done()) << "its tasks left the queue";
    EXPECT_EQ(ends.load(), 1);
    letGo = true;
    deaf->wait();
    auto after = drawing(tasksOf(3, [&] { ++ranAfter; }));
    after->wait();
    waiting->wait();
    BackgroundDrawing::stopAll();
    EXPECT_EQ(ranCancelled.load(), 0);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(ranAfter.load(), 3);
}
