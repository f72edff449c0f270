#include <cmath>

#include "engine/editing/ArcTool.h"
#include "engine/editing/PointConstructionTools.h"
#include "tests/engine/editing/EditToolFixture.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::engine;
using kv::test::answerDialogs;

namespace {

class ConstructionToolsTest : public kv::test::EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        editor->startSketch(2, false, false, nullptr);
    }
    WKSPoint clicked(double x, double y) { return mapAt(device(x, y)); }
};

}  // namespace

TEST_F(ConstructionToolsTest, MidpointGoesHalfWayBetweenTwoClicks)
{
    useTool(clsid::MidpointTool);
    clickMap(100, 100);
    EXPECT_EQ(editor->partCount(), 0);
    clickMap(300, 200);
    ASSERT_EQ(vertices().size(), 1u);
    const WKSPoint a = clicked(100, 100), b = clicked(300, 200);
    EXPECT_DOUBLE_EQ(vertices()[0].x, (a.x + b.x) / 2);
    EXPECT_DOUBLE_EQ(vertices()[0].y, (a.y + b.y) / 2);
}

// The foot of the perpendicular from the last vertex onto a feature's edge.
TEST_F(ConstructionToolsTest, NearestDistanceDropsAPerpendicularOntoTheClickedEdge)
{
    addLayer("ESRI Shapefile", "rail.shp", wkbLineString, {"LINESTRING (0 200, 400 200)"});
    useTool(clsid::NearestDistanceTool);
    clickMap(300, 250);  // no segment within reach: nothing
    EXPECT_EQ(editor->partCount(), 0);
    clickMap(300, 203);  // empty sketch: the edge's point nearest the click
    ASSERT_EQ(vertices().size(), 1u);
    EXPECT_NEAR(vertices()[0].x, 300, pixel());
    EXPECT_DOUBLE_EQ(vertices()[0].y, 200);
    editor->startSketch(2, false, false, nullptr);
    editor->insertVertex(-1, -1, {150, 50, 0, 0});
    clickMap(320, 197);
    ASSERT_EQ(vertices().size(), 2u);
    EXPECT_DOUBLE_EQ(vertices()[1].x, 150);
    EXPECT_DOUBLE_EQ(vertices()[1].y, 200);
}

TEST_F(ConstructionToolsTest, IntersectionCrossesTwoClickedSegmentsExtended)
{
    // The clicked parts of the two lines stay clear of each other; their lines cross at (200, 200).
    addLayer("GPKG", "cross.gpkg", wkbLineString, {"LINESTRING (0 0, 120 120)", "LINESTRING (400 100, 300 150)"});
    useTool(clsid::IntersectionTool);
    clickMap(60, 61);
    EXPECT_EQ(editor->partCount(), 0);
    clickMap(350, 126);
    ASSERT_EQ(vertices().size(), 1u);
    EXPECT_NEAR(vertices()[0].x, 200, 1e-9);
    EXPECT_NEAR(vertices()[0].y, 200, 1e-9);
    // One line twice: parallel, a message and no vertex.
    UiSeam::clearLog();
    clickMap(60, 61);
    clickMap(100, 99);
    EXPECT_EQ(vertices().size(), 1u);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_NE(UiSeam::messages()[0].text.indexOf("parallel"), -1);
}

TEST_F(ConstructionToolsTest, DistanceDistancePlacesTheCrossingNearerTheThirdClick)
{
    useTool(clsid::DistanceDistanceTool);
    int asked = 0;
    answerDialogs({{"100"}, {"100"}}, &asked);
    clickMap(100, 100);
    clickMap(250, 100);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(editor->partCount(), 0) << "two crossings: the next click picks one";
    clickMap(180, 40);
    ASSERT_EQ(vertices().size(), 1u);
    const WKSPoint v = vertices()[0];
    EXPECT_NEAR(distanceOf(v, clicked(100, 100)), 100, 1e-9);
    EXPECT_NEAR(distanceOf(v, clicked(250, 100)), 100, 1e-9);
    EXPECT_LT(v.y, 100) << "the crossing south of the centres, nearer the click";
    // Circles that do not meet: a message, no vertex.
    UiSeam::clearLog();
    answerDialogs({{"10"}, {"10"}});
    clickMap(100, 300);
    clickMap(300, 300);
    EXPECT_EQ(vertices().size(), 1u);
    EXPECT_EQ(UiSeam::messages().size(), 1u);
}

TEST_F(ConstructionToolsTest, DirectionDistanceMeetsTheLineAndTheCircle)
{
    useTool(clsid::DirectionDistanceTool);
    answerDialogs({{"0"}, {"100"}});
    clickMap(100, 100);
    clickMap(200, 150);
    clickMap(300, 90);
    ASSERT_EQ(vertices().size(), 1u);
    const WKSPoint v = vertices()[0];
    EXPECT_DOUBLE_EQ(v.y, clicked(100, 100).y) << "due east of the first point";
    EXPECT_NEAR(distanceOf(v, clicked(200, 150)), 100, 1e-9);
    EXPECT_GT(v.x, 200) << "the crossing nearer the third click";
    // A cancelled dialog drops the clicks: the next click starts again.
    int asked = 0;
    answerDialogs({}, &asked);
    clickMap(50, 50);
    answerDialogs({{"90"}, {"30"}}, &asked);
    clickMap(50, 300);
    clickMap(80, 300);
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(vertices().size(), 2u) << "north of (50, 300), 30 from (80, 300): one touching point";
    EXPECT_NEAR(vertices()[1].x, clicked(50, 300).x, 1e-9);
}

// Three points on a circle: the start (the last vertex), a point it passes, the end.
TEST_F(ConstructionToolsTest, ArcRunsThroughItsMiddlePointToItsEnd)
{
    auto tool = useTool(clsid::ArcTool);
    clickMap(100, 200);  // an empty sketch: the first click is the start
    ASSERT_EQ(vertices().size(), 1u);
    clickMap(200, 300);
    EXPECT_EQ(vertices().size(), 1u);
    clickMap(300, 200);
    const auto v = vertices();
    const WKSPoint a = clicked(100, 200), b = clicked(200, 300), c = clicked(300, 200);
    ASSERT_GT(v.size(), 170u) << "a vertex every degree of a half circle";
    EXPECT_EQ(v.back().x, c.x);
    EXPECT_EQ(v.back().y, c.y);
    // Every vertex on the circle through the three clicks, over the top (clockwise).
    std::vector<WKSPoint> expected;
    ArcTool::arcVertices(a, b, c, expected);
    double nearestToB = 1e9;
    for (size_t i = 1; i < v.size(); ++i) {
        EXPECT_NEAR(distanceOf(v[i], {200, 200}), 100, 2 * pixel());
        EXPECT_GE(v[i].y, 200 - 2 * pixel());
        nearestToB = std::min(nearestToB, distanceOf(v[i], b));
    }
    EXPECT_LT(nearestToB, 1.0) << "passes the middle click";
    for (size_t i = 2; i + 1 < v.size(); ++i) EXPECT_LT(v[i].x - v[i - 1].x, 2.0) << "no jump along the arc";

    // reset drops a pending middle click; points on one line give the straight segment.
    kv::com::query<IArcTool>(tool.get())->reset();
    clickMap(300, 100);
    kv::com::query<IArcTool>(tool.get())->leave();
    clickMap(300, 150);  // the middle point, on the line from (300, 200) to (300, 50)
    clickMap(300, 50);
    EXPECT_EQ(vertices().size(), v.size() + 1);
    EXPECT_EQ(vertices().back().y, clicked(300, 50).y);
}
