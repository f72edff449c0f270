// Shows the control in a real window for a while (run by hand under a display:
// --gtest_also_run_disabled_tests --gtest_filter=*ShowsWorldAndCities*).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/control/MapCtrl.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

// The DISABLED_ prefix makes GoogleTest skip this in ordinary runs. It checks nothing itself;
// whoever runs it judges the window by eye.
TEST(MapCtrlWindow, DISABLED_ShowsWorldAndCities)
{
    registerCartoClasses();
    auto map = kv::com::make<Map>();
    auto world = kv::com::make<FeatureLayer>();
    world->openData(kv::test::samplePath("world.gpkg"));
    auto fill = kv::com::make<SimpleFillSymbol>();
    // Colours hold red in the lowest byte and blue in the highest: red A0, green D0 and blue 90
    // make a light green. The cities' 0x2020C0 is a dark red for the same reason.
    fill->setColor(0x90D0A0);
    auto r = kv::com::make<SimpleRenderer>();
    r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get())));
    world->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    auto cities = kv::com::make<FeatureLayer>();
    cities->openData(kv::test::samplePath("cities.gpkg"));
    auto mark = kv::com::make<SimpleMarkerSymbol>();
    mark->setColor(0x2020C0);
    mark->setSize(2);
    auto rc = kv::com::make<SimpleRenderer>();
    rc->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(mark.get())));
    cities->setRenderer(static_cast<IFeatureRenderer*>(rc.get()));
    map->add(static_cast<IMapLayer*>(world.get()));
    map->add(static_cast<IMapLayer*>(cities.get()));

    auto ctrl = MapCtrl::create();
    ctrl->setBackColor(0xF0E0C0);
    ctrl->widget()->resize(1000, 600);
    ctrl->widget()->move(100, 100);
    ctrl->widget()->show();
    ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
    // A rectangle in map coordinates, from 60 west to 20 east and 30 south to 30 north, given by
    // its four corners without repeating the first.
    ctrl->setOverlay({MapOverlayItem{{{-60, -30}, {20, -30}, {20, 30}, {-60, 30}}, true, false, 0x0000FF, 0xFFFFFFFFu, 2}});
    // Gives 0 when the variable is unset or not a number, and the loop then takes 5 seconds. With
    // 20 it runs for 20 * 1000 ms, handling events so that the window keeps painting and
    // answering.
    const int seconds = qEnvironmentVariableIntValue("KV_SHOW_SECONDS");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < (seconds > 0 ? seconds : 5) * 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
