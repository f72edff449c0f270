// Areas of many rings: one feature of 10,000 rings (islands with holes) drawn
// at several scales, and a drawing stopped inside such a feature.
#include <gtest/gtest.h>

#include <ogr_geometry.h>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureDrawer.h"
#include "engine/carto/FeatureRenderers.h"
#include "tests/support/RealisticPolygons.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::CountingTracker;
using kv::test::devicePoint;

namespace {
constexpr uint32_t kFillColorref = 0x0000FF;
const QColor kFill(255, 0, 0), kWhite(Qt::white);

// Mostly the fill: an antialiased pixel the edge of an island crosses.
bool reddish(QColor c) { return c.red() == 255 && c.green() < 160; }

// A layer of one multipolygon feature: cols x rows islands of side 0.8 at a
// pitch of 1, each with a hole from 0.2 to 0.6, the first at (0, 0).
ComPtr<FeatureLayer> gridLayer(int cols, int rows)
{
    auto grid = kv::test::islandGrid(cols, rows, 0.8, 1.0, 0, 0);
    const std::string path = kv::test::scratchDir() + "/grid.gpkg";
    const OGRMultiPolygon* one = grid.get();
    kv::test::writePolygonLayer(path, &one, 1);
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    auto r = kv::com::make<SimpleRenderer>();
    r->setSymbol(kv::test::fillSymbol(kFillColorref).get());
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    return layer;
}

ComPtr<Map> mapOf(FeatureLayer* layer)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    map->add(static_cast<IMapLayer*>(layer));
    return map;
}

}  // namespace

TEST(ManyRings, TenThousandRingsFillIslandsAndLeaveHolesAndSeaOpen)
{
    // 100 x 50 islands, each with a hole: 10,000 rings in one feature.
    auto layer = gridLayer(100, 50);
    auto map = mapOf(layer.get());
    const int w = 1000, h = 500;  // 10 pixels per map unit
    const WKSEnvelope all{0, 0, 100, 50};
    const QImage img = kv::test::drawMap(map.get(), w, h, all);
    int wrong = 0;
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 100; ++col) {
            const double x = col, y = row;
            const bool land = img.pixelColor(devicePoint(w, h, all, x + 0.1, y + 0.4)) == kFill;
            const bool hole = img.pixelColor(devicePoint(w, h, all, x + 0.4, y + 0.4)) == kWhite;
            const bool sea = img.pixelColor(devicePoint(w, h, all, x + 0.9, y + 0.9)) == kWhite;
            if (!land || !hole || !sea) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "island " << col << "," << row << ": land " << land << " hole " << hole
                                  << " sea " << sea;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ManyRings, IslandsCutByTheFrameStayFilledWhereTheyShow)
{
    auto layer = gridLayer(100, 50);
    auto map = mapOf(layer.get());
    // A view whose edges cut through islands (and through their holes).
    const int w = 400, h = 200;
    const WKSEnvelope part{10.5, 10.3, 30.5, 20.3};
    const QImage img = kv::test::drawMap(map.get(), w, h, part);
    // The left column of pixels lies at x = 10.5..10.55: inside the hole of
    // island 10 (0.2..0.6); the top row at y = 20.25..20.3: the island body.
    EXPECT_EQ(img.pixelColor(0, h / 2), kWhite);
    EXPECT_EQ(img.pixelColor(devicePoint(w, h, part, 10.7, 15.5)), kFill);
    EXPECT_EQ(img.pixelColor(devicePoint(w, h, part, 12.1, 20.29)), kFill);
    EXPECT_EQ(img.pixelColor(devicePoint(w, h, part, 30.1, 19.1)), kFill) << "the island the right edge cuts";
    EXPECT_EQ(img.pixelColor(devicePoint(w, h, part, 30.4, 19.4)), kWhite) << "its hole";
}

TEST(ManyRings, IslandsUnderAPixelStillShowAsPixels)
{
    auto layer = gridLayer(100, 50);
    auto map = mapOf(layer.get());
    // 100 x 50 map units in 50 x 25 pixels: two islands per pixel each way,
    // every island and hole far under a pixel.
    const int w = 50, h = 25;
    const QImage img = kv::test::drawMap(map.get(), w, h, {0, 0, 100, 50});
    // Antialiased, a pixel takes the fill as strongly as its islands cover it
    // (here well over half); without antialiasing fully.
    auto tinted = [](QColor c) { return c.red() == 255 && c.green() == c.blue() && c.green() < 128; };
    int land = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) land += tinted(img.pixelColor(x, y));
    EXPECT_EQ(land, w * h) << "the archipelago keeps its look: every pixel holds islands";
    // Off the grid there is sea.
    const QImage wider = kv::test::drawMap(map.get(), 100, 25, {0, 0, 200, 50});
    EXPECT_EQ(wider.pixelColor(75, 12), kWhite);
    EXPECT_TRUE(tinted(wider.pixelColor(25, 12)));
    auto display = kv::com::make<ScreenDisplay>();
    display->setAntialiasing(false);
    const QImage crisp = kv::test::drawMap(map.get(), w, h, {0, 0, 100, 50}, nullptr, nullptr, display.get());
    EXPECT_EQ(crisp.pixelColor(10, 10), kFill);
}

TEST(ManyRings, ADrawingStopsAtTheNextCheckpointInsideALongFeature)
{
    // 200 x 100 islands with holes: one feature of 40,000 rings and 200,000
    // vertices, several checkpoints long.
    auto layer = gridLayer(200, 100);
    auto map = mapOf(layer.get());
    const int w = 800, h = 400;
    const WKSEnvelope all{0, 0, 200, 100};
    // Without a stop the drawer asks several times inside the feature.
    auto counting = kv::com::make<CountingTracker>(1 << 30);
    const QImage whole = kv::test::drawMap(map.get(), w, h, all, counting.get());
    const int asksForAll = counting->asked;
    ASSERT_GE(asksForAll, 6);
    EXPECT_TRUE(reddish(whole.pixelColor(devicePoint(w, h, all, 199.1, 99.4)))) << "the last island";

    // Stopped halfway: the feature's drawing ends at the first "no" (the map
    // asks once more, before its next phase), the first rows are drawn and
    // the last are not.
    const int allowed = asksForAll / 2;
    auto stopping = kv::com::make<CountingTracker>(allowed);
    const QImage cut = kv::test::drawMap(map.get(), w, h, all, stopping.get());
    EXPECT_LE(stopping->asked, allowed + 2);
    EXPECT_TRUE(reddish(cut.pixelColor(devicePoint(w, h, all, 0.1, 0.4)))) << "the first island";
    EXPECT_EQ(cut.pixelColor(devicePoint(w, h, all, 199.1, 99.4)), kWhite) << "the last island";
}
