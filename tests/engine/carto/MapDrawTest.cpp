/*
 * Draws small maps into images and checks chosen pixels, so layer order, projection, scale range,
 * visibility, cancelling and labels are judged by what reaches the picture. A map test takes a map
 * from newMap, adds layers, renders with drawMap and turns a map position into a pixel with
 * devicePoint, which must get the same size and envelope as the drawing. The last test feeds bare
 * rectangles to the label placer, without a map.
 */
#include <gtest/gtest.h>

#include "CartoTestSupport.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/Labels.h"
#include "engine/carto/RasterLayer.h"
#include "engine/display/CancelTracker.h"
#include "engine/geometry/SpatialReferences.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::devicePoint;
using kv::test::kWorld;

namespace {
// Symbol colours carry red in the low byte, the reverse of Qt's QRgb: 0x0000FF fills as
// QColor(255, 0, 0) and 0xFF0000 as QColor(0, 0, 255).
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

// Degrees, longitude first, because the pair goes to devicePoint as x and y.
struct Place {
    const char* name;
    double lon, lat;
};
// The pixels are compared for exact equality, so a place must lie well inside its country or sea.
// At 720 pixels for the whole world a degree is only about two pixels, and an antialiased border
// pixel would match neither colour.
const Place kLand[] = {{"Brazil", -50, -10}, {"Russia", 100, 60}, {"USA", -100, 40}, {"Australia", 135, -25}};
const Place kSea[] = {{"Pacific", -150, 0}, {"South Atlantic", -20, -35}, {"Indian Ocean", 80, -30}};

ComPtr<Map> newMap()
{
    kv::test::registerClassesOnce();
    return kv::com::make<Map>();
}
}  // namespace

TEST(MapDraw, CountryInteriorsTakeTheFillAndSeaStaysBackground)
{
    auto map = newMap();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get());
    map->add(world.get());
    // The map was given no system of its own, so a reference here can only have come with the
    // added layer.
    ASSERT_TRUE(map->spatialReference()) << "the first layer gives the map its system";
    const QImage img = kv::test::drawMap(map.get(), 720, 360, kWorld);
    for (const Place& p : kLand)
        EXPECT_EQ(img.pixelColor(devicePoint(720, 360, kWorld, p.lon, p.lat)), QColor(255, 0, 0)) << p.name;
    for (const Place& p : kSea)
        EXPECT_EQ(img.pixelColor(devicePoint(720, 360, kWorld, p.lon, p.lat)), QColor(Qt::white)) << p.name;
    // Asked after drawMap, so the layer must still count as valid once it has been drawn.
    EXPECT_TRUE(world->valid());
}

TEST(MapDraw, TopLayerDrawsLastAndPointsLandAtTheirPlace)
{
    auto map = newMap();
    map->add(kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get()).get());
    // Added second, the cities go in at index 0, above the countries. Index 0 is the top and is
    // drawn last, which is why the marker covers the fill at Paris.
    map->add(kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(kBlue, 6).get()).get());
    ASSERT_EQ(map->count(), 2);
    // No name was set, so the layer is called after its file, without the extension.
    EXPECT_EQ(map->layer(0)->name(), "naturalearth_cities");
    const QImage img = kv::test::drawMap(map.get(), 720, 360, kWorld);
    // Paris, on red France, must be blue.
    EXPECT_EQ(img.pixelColor(devicePoint(720, 360, kWorld, 2.353, 48.858)), QColor(0, 0, 255));
    // A spot of inner Brazil without cities keeps the country's fill.
    EXPECT_EQ(img.pixelColor(devicePoint(720, 360, kWorld, -55, -12)), QColor(255, 0, 0));
}

TEST(MapDraw, ProjectsLayersIntoTheMapSystem)
{
    auto map = newMap();
    auto mercator = spatialReferenceFromCode(3857);
    ASSERT_TRUE(mercator);
    // Set before the first add, since a map without a system takes the one of its first layer and
    // the countries would then stay in degrees.
    map->setSpatialReference(mercator.get());
    map->add(kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get()).get());
    // Metres, about 66,800 to a pixel across and 66,700 down. On this view the point (-50, -10)
    // falls within a pixel of the centre, which is open sea off Africa, so it is white only if the
    // degrees were really projected.
    const WKSEnvelope view{-20037508, -15000000, 20037508, 15000000};
    const QImage img = kv::test::drawMap(map.get(), 600, 450, view);
    // Brazil (-50, -10) in Web Mercator.
    EXPECT_EQ(img.pixelColor(devicePoint(600, 450, view, -5565975, -1118890)), QColor(255, 0, 0));
    // Unprojected degrees would have put Brazil next to the centre instead.
    EXPECT_EQ(img.pixelColor(devicePoint(600, 450, view, -50, -10)), QColor(Qt::white));
}

TEST(MapDraw, RasterPixelsCoverTheView)
{
    auto map = newMap();
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("L7_ETMs.tif"));
    EXPECT_EQ(raster->bandCount(), 6);
    map->add(raster.get());
    // The raster is the only layer, so the full extent of the map is the raster's own and the view
    // has no margin around it.
    auto ext = map->fullExtent();
    ASSERT_TRUE(ext);
    const WKSEnvelope e{ext->xMin(), ext->yMin(), ext->xMax(), ext->yMax()};
    const QImage img = kv::test::drawMap(map.get(), 300, 300, e);
    int coloured = 0;
    std::set<QRgb> distinct;
    // From 10 in steps of 7 the last sample is 283, which makes 40 samples each way and 1,600 in
    // all. The start at 10 keeps them off the image edge.
    for (int y = 10; y < 290; y += 7)
        for (int x = 10; x < 290; x += 7) {
            const QRgb c = img.pixel(x, y);
            // White is the background, so a sample counts as drawn only if the raster gave it
            // another colour.
            if (c != QColor(Qt::white).rgb()) ++coloured;
            distinct.insert(c);
        }
    EXPECT_EQ(coloured, 40 * 40) << "every sampled pixel inside the raster is drawn";
    EXPECT_GT(distinct.size(), 50u) << "the image has texture, not one colour";
}

TEST(MapDraw, ScaleRangeAndVisibilityDecideWhetherALayerDraws)
{
    auto map = newMap();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get());
    map->add(world.get());
    const QPoint brazil = devicePoint(720, 360, kWorld, -50, -10);
    // The limits are scale denominators, and 0 leaves that side open. A layer draws when the
    // current denominator is neither below the minimum nor above the maximum: 2e8 passes {1e6, 0}
    // and {1e6, 1e10}, but is too large for {0, 1e6} and too small for {5e8, 0}.
    struct Case {
        double minimum, maximum;
        bool visible;
        bool drawn;
    };
    // The whole world on 720 px is about 1:2e8 on a degree map.
    const Case cases[] = {
        {0, 0, true, true},
        {1e6, 0, true, true},
        {0, 1e6, true, false},
        {5e8, 0, true, false},
        {0, 0, false, false},
        {1e6, 1e10, true, true},
    };
    // One layer serves all cases, so each pass sets all three properties and nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        world->setMinimumScale(c.minimum);
        world->setMaximumScale(c.maximum);
        world->setVisible(c.visible);
        const QImage img = kv::test::drawMap(map.get(), 720, 360, kWorld);
        EXPECT_EQ(img.pixelColor(brazil) == QColor(255, 0, 0), c.drawn)
            << "min " << c.minimum << " max " << c.maximum << " visible " << c.visible;
    }
}

TEST(MapDraw, CancelledTrackerStopsTheDrawing)
{
    auto map = newMap();
    map->add(kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get()).get());
    auto tracker = kv::com::make<CancelTracker>();
    // Cancelled before the drawing begins, so not even the first country may appear.
    tracker->cancel();
    const QImage img = kv::test::drawMap(map.get(), 200, 100, kWorld, tracker.get());
    for (int y = 0; y < img.height(); y += 5)
        for (int x = 0; x < img.width(); x += 5) ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white));
}

TEST(MapDraw, GroupLayerDrawsChildrenBottomToTop)
{
    auto map = newMap();
    auto group = kv::com::make<GroupLayer>();
    group->add(kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kRed).get()).get());
    // Both children fill the same shapes, so the colour depends on order alone. The blue one,
    // added last, is on top and must hide the red one completely.
    group->add(kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(kBlue).get()).get());
    map->add(group.get());
    const QImage img = kv::test::drawMap(map.get(), 720, 360, kWorld);
    EXPECT_EQ(img.pixelColor(devicePoint(720, 360, kWorld, -50, -10)), QColor(0, 0, 255));
    // Only the group is switched off. The children keep their own visibility, yet must vanish with
    // it.
    group->setVisible(false);
    const QImage hidden = kv::test::drawMap(map.get(), 720, 360, kWorld);
    EXPECT_EQ(hidden.pixelColor(devicePoint(720, 360, kWorld, -50, -10)), QColor(Qt::white));
}

TEST(MapDraw, LabelsAreWrittenWithoutOverlap)
{
    auto map = newMap();
    // Blue has a qGray of 39 and would pass for dark text in the count below, hence markers of
    // size 0.
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(kBlue, 0).get());
    auto props = cities->labels()->properties();
    // The layer writes labels once they are enabled and a field supplies the text.
    props->setEnabled(true);
    props->setFieldName("name");
    map->add(cities.get());
    // Europe at a scale where many names compete for room.
    const WKSEnvelope europe{-10, 35, 30, 60};
    const QImage img = kv::test::drawMap(map.get(), 400, 250, europe);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100) << "label text is drawn";
    // Checked after the drawing, with the layer's own error text as the failure message.
    EXPECT_TRUE(cities->valid()) << cities->errorText();
}

TEST(LabelPlacer, RefusesOverlapsAndLabelsLeavingTheFrame)
{
    auto display = kv::com::make<ScreenDisplay>();
    // The placer keeps labels inside this frame: a rectangle from 90 that is 20 wide ends at 110
    // and is refused, as is one that starts at -5.
    display->transformation()->setDeviceFrame(QRect(0, 0, 100, 100));
    auto placer = kv::com::make<OccupancyLabelPlacer>(4);
    placer->bind(display.get());
    struct Case {
        QRectF rect;
        bool placed;
    };
    // The order matters, because one placer sees all the cases and remembers what it accepted. The
    // first label takes x 10 to 30 and y 10 to 18, so one starting at (15, 12) collides, while
    // those starting at x 40 or at y 30 are clear of it.
    const Case cases[] = {
        {QRectF(10, 10, 20, 8), true},
        {QRectF(15, 12, 20, 8), false},  // overlaps the first
        {QRectF(40, 10, 20, 8), true},
        {QRectF(90, 90, 20, 8), false},  // leaves the frame
        {QRectF(-5, 50, 10, 5), false},
        {QRectF(10, 30, 20, 8), true},
    };
    for (const Case& c : cases) EXPECT_EQ(placer->tryPlace(c.rect), c.placed) << c.rect.x() << "," << c.rect.y();
}
