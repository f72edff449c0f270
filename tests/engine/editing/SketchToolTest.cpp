#include <QImage>
#include <QPainter>

#include <cmath>

#include "engine/editing/SketchTool.h"
#include "engine/geometry/Geometries.h"
#include "tests/engine/editing/EditToolFixture.h"

using kv::com::ComPtr;
using namespace kv::engine;
using kv::test::answerDialogs;

namespace {

class SketchToolTest : public kv::test::EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        editor->startSketch(2, false, false, nullptr);
        tool = useTool(clsid::SketchTool);
    }
    ISketchConstraint* constraint() { return kv::com::query<ISketchConstraint>(tool.get()).get(); }
    ComPtr<IEditTool> tool;
};

void expectNear(const WKSPoint& got, double x, double y, double tolerance, const char* what)
{
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
}

}  // namespace

TEST(EditTools, EveryToolIsMadeByItsClassIdentifier)
{
    registerEditTools();
    const CLSID all[] = {clsid::SketchTool,           clsid::MidpointTool,         clsid::NearestDistanceTool,
                         clsid::RectangleTool,        clsid::CircleTool,           clsid::ArcTool,
                         clsid::IntersectionTool,     clsid::DistanceDistanceTool, clsid::DirectionDistanceTool,
                         clsid::SelectFeaturesForEditTool, clsid::SplitTool,     clsid::RotateFeaturesTool,
                         clsid::ScaleTool,                 clsid::ExtendTool,    clsid::TrimTool,
                         clsid::TraceTool};
    for (const CLSID& id : all) {
        auto tool = kv::com::tryCreateInstance<IEditTool>(id);
        ASSERT_TRUE(tool) << kv::com::toString(id);
        EXPECT_TRUE(kv::com::query<ITool>(tool.get()));
        EXPECT_TRUE(kv::com::query<IKvCommand>(tool.get()));
        EXPECT_TRUE(kv::com::query<ISketchDraw>(tool.get()));
    }
    EXPECT_TRUE(kv::com::query<ISketchConstraint>(kv::com::tryCreateInstance<IEditTool>(clsid::SketchTool).get()));
    EXPECT_TRUE(kv::com::query<IArcTool>(kv::com::tryCreateInstance<IEditTool>(clsid::ArcTool).get()));
    EXPECT_FALSE(kv::com::query<IArcTool>(kv::com::tryCreateInstance<IEditTool>(clsid::CircleTool).get()));
}

TEST_F(SketchToolTest, ClicksAddVerticesAtTheMapPointsUnderTheCursor)
{
    const QPoint a(50, 350), b(200, 100), c(380, 300);
    click(a);
    click(b);
    click(c);
    const auto v = vertices();
    ASSERT_EQ(v.size(), 3u);
    const QPoint clicked[] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) expectNear(v[i], mapAt(clicked[i]).x, mapAt(clicked[i]).y, 1e-9, "vertex");
    // A right click places nothing.
    send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(editor->vertexCount(0), 3);
}

// The sketch's own snap mask: vertices first, edges next, nothing beyond the reach.
TEST_F(SketchToolTest, SnapsToTheSketchsOwnVerticesAndEdgesWithinTheTolerance)
{
    const double px = pixel();
    struct Case {
        int32_t mask;
        double x, y;      // map point clicked
        double ex, ey;    // where the vertex goes
        const char* what;
    } cases[] = {
        {kSnapVertex, 100 + 6 * px, 100 + 5 * px, 100, 100, "a vertex within 10 pixels"},
        {kSnapVertex, 100 + 12 * px, 100, 100 + 12 * px, 100, "a vertex 12 pixels off is out of reach"},
        {kSnapEdge, 200, 100 + 7 * px, 200, 100, "onto the nearest edge"},
        {kSnapEdge, 200, 100 + 14 * px, 200, 100 + 14 * px, "an edge 14 pixels off is out of reach"},
        {kSnapEdge | kSnapVertex, 300 - 4 * px, 100 + 2 * px, 300, 100, "the vertex wins over the edge beside it"},
        {0, 100 + 2 * px, 100 + 2 * px, 100 + 2 * px, 100 + 2 * px, "no snapping without a mask"},
    };
    for (const Case& c : cases) {
        editor->startSketch(2, false, false, nullptr);
        editor->setSketchSnapMask(0);
        clickMap(100, 100);
        clickMap(300, 100);
        clickMap(300, 300);
        editor->setSketchSnapMask(c.mask);
        clickMap(c.x, c.y);
        const auto v = vertices();
        // The device pixel grid moves a click by up to a pixel; a snapped vertex is exact.
        ASSERT_EQ(v.size(), 4u) << c.what;
        expectNear(v.back(), c.ex, c.ey, c.mask == kSnapVertex || c.mask == 6 ? (c.ex == c.x ? px : 1e-9) : px, c.what);
    }
}

// Each code asks for what it needs and puts the next vertex where the typed
// values say (angles counter-clockwise from east).
TEST_F(SketchToolTest, ConstraintsGiveTheTypedLengthAndAngle)
{
    struct Case {
        int32_t code;
        std::vector<QString> typed;
        bool click;             // the constraint waits for a click at (cx, cy)
        double cx, cy;
        double ex, ey;          // the new vertex
        const char* what;
    } cases[] = {
        {0, {"50"}, true, 200, 300, 200, 150, "length 50 toward the click"},
        {1, {"0"}, true, 250, 230, 250, 100, "direction east: the click's reach along it"},
        {1, {"225"}, true, 100, 50, 125, 25, "direction south-west"},
        {2, {"90"}, true, 130, 170, 130, 100, "deflection 90 from a northward segment turns west"},
        {3, {"100", "180"}, false, 0, 0, 100, 100, "length and direction at once"},
        {4, {"-90", "30"}, false, 0, 0, 230, 100, "segment deflection -90 from north turns east"},
        {5, {}, true, 150, 170, 150, 100, "perpendicular to the last (northward) segment"},
        {6, {}, true, 230, 190, 200, 190, "parallel to the last (northward) segment"},
    };
    for (const Case& c : cases) {
        editor->startSketch(2, false, false, nullptr);
        editor->insertVertex(-1, -1, {200, 0, 0, 0});
        editor->insertVertex(-1, -1, {200, 100, 0, 0});
        int asked = 0;
        answerDialogs({c.typed}, &asked);
        move(device(c.cx == 0 ? 210 : c.cx, c.cy == 0 ? 120 : c.cy));
        constraint()->constrain(c.code);
        EXPECT_EQ(asked, c.typed.empty() ? 0 : 1) << c.what;
        if (c.click) {
            EXPECT_EQ(editor->vertexCount(0), 2) << c.what << ": nothing placed before the click";
            clickMap(c.cx, c.cy);
        }
        ASSERT_EQ(editor->vertexCount(0), 3) << c.what;
        // Clicks land on whole pixels; the constrained part of the answer is exact.
        expectNear(vertices().back(), c.ex, c.ey, c.click ? pixel() : 1e-9, c.what);
        if (c.code == 0) EXPECT_NEAR(distanceOf(vertices()[1], vertices()[2]), 50.0, 1e-9) << c.what;
    }
    // A constraint holds for one vertex only.
    answerDialogs({{"10"}});
    constraint()->constrain(0);
    clickMap(300, 300);
    clickMap(50, 60);
    expectNear(vertices().back(), 50, 60, pixel(), "the click after the constrained one is free");
}

TEST_F(SketchToolTest, CancelledOrUnreadableValuesHoldNoConstraint)
{
    clickMap(100, 100);
    answerDialogs({});  // every dialog cancelled
    constraint()->constrain(0);
    answerDialogs({{"twelve"}});  // refused by the dialog, so it does not close with OK
    constraint()->constrain(1);
    clickMap(180, 160);
    expectNear(vertices().back(), 180, 160, pixel(), "a free click");
}

TEST_F(SketchToolTest, StreamModeAddsVerticesAsTheMouseMoves)
{
    ASSERT_FALSE(constraint()->streamMode());
    constraint()->setStreamMode(true);
    EXPECT_TRUE(constraint()->streamMode());
    auto* sketch = dynamic_cast<SketchTool*>(tool.get());
    ASSERT_TRUE(sketch);
    const double step = sketch->streamTolerance();
    click(QPoint(20, 200));
    EXPECT_EQ(editor->vertexCount(0), 1);
    // Moving pixel by pixel: one vertex each time the cursor is the tolerance away.
    for (int x = 21; x <= 20 + 5 * int(step); ++x) move(QPoint(x, 200));
    EXPECT_EQ(editor->vertexCount(0), 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(vertices()[i].x - vertices()[i - 1].x, step * pixel(), 1e-9) << "evenly spaced at the tolerance";
    // The next click stops the stream (and places its vertex); moves then add nothing.
    click(QPoint(100, 200));
    const int32_t after = editor->vertexCount(0);
    for (int y = 200; y <= 260; ++y) move(QPoint(100, y));
    EXPECT_EQ(editor->vertexCount(0), after);
    constraint()->setStreamMode(false);
    EXPECT_FALSE(constraint()->streamMode());
}

// A loaded feature (not drawn by the tool) is reshaped by dragging its vertices.
TEST_F(SketchToolTest, DraggingAVertexOfAModifiedSketchMovesIt)
{
    GeometryBuffer b;
    ASSERT_TRUE(readWkt("LINESTRING (100 100, 200 200, 300 100)", b));
    editor->setGeometry(makeGeometry(b).get());
    const QPoint on = device(200, 200) + QPoint(3, 2);
    move(on);
    press(on);
    for (int i = 1; i <= 10; ++i) move(on + QPoint(0, 5 * i), true);
    release(on + QPoint(0, 50));
    const auto v = vertices();
    ASSERT_EQ(v.size(), 3u) << "a drag adds no vertex";
    expectNear(v[1], mapAt(on + QPoint(0, 50)).x, mapAt(on + QPoint(0, 50)).y, 1e-9, "moved where released");
    expectNear(v[0], 100, 100, 0, "the others stay");
    // A press on a vertex without a drag changes nothing; a click away from vertices adds one.
    click(device(100, 100));
    EXPECT_EQ(vertices().size(), 3u);
    expectNear(vertices()[0], 100, 100, 0, "untouched");
    click(device(50, 300));
    EXPECT_EQ(vertices().size(), 4u);
}

// The sketch is drawn with its last vertex marked, and the snap tip when tips are on.
TEST_F(SketchToolTest, DrawsTheSketchItsLastVertexAndTheSnapTip)
{
    clickMap(100, 300);
    clickMap(300, 300);
    editor->setSketchSnapMask(kSnapVertex);
    auto draw = kv::com::query<ISketchDraw>(tool.get());
    auto t = ctrl->display()->transformation();
    auto render = [&] {
        QImage img(400, 400, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        draw->drawSketch(p, t.get());
        return img;
    };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    QImage img = render();
    EXPECT_TRUE(reddish(img.pixelColor(device(300, 300)))) << "the last vertex";
    EXPECT_TRUE(greenish(img.pixelColor(device(100, 300)))) << "another vertex";
    EXPECT_TRUE(greenish(img.pixelColor(device(200, 300)))) << "the segment";
    // The cursor near the first vertex snaps to it: the tip shows only with tips on.
    const QPoint near = device(100, 300) + QPoint(0, 6);
    move(near);
    auto magentaAround = [&](const QImage& image) {
        int n = 0;
        const QPoint c = device(100, 300);
        for (int y = c.y() - 8; y <= c.y() + 8; ++y)
            for (int x = c.x() - 8; x <= c.x() + 8; ++x) {
                const QColor k = image.pixelColor(x, y);
                n += k.red() - k.green() > 60 && k.blue() - k.green() > 60;
            }
        return n;
    };
    EXPECT_EQ(magentaAround(render()), 0) << "tips off";
    editor->setSnapTips(true);
    EXPECT_GT(magentaAround(render()), 10) << "the tip's marker on the snapped vertex";
    EXPECT_EQ(SketchTool::snapTipText({1, 2, kSnapVertex, "Roads"}), "Vertex: Roads");
    EXPECT_EQ(SketchTool::snapTipText({1, 2, kSnapEdge, "Sketch"}), "Edge: Sketch");
}

// Perpendicular to an edge of a shown feature under the cursor.
TEST_F(SketchToolTest, PerpendicularFollowsTheFeatureEdgeUnderTheCursor)
{
    addLayer("GPKG", "edges.gpkg", wkbLineString, {"LINESTRING (0 0, 400 400)"});
    clickMap(100, 300);
    move(device(250, 251));  // on the diagonal
    constraint()->constrain(5);
    clickMap(200, 300);
    // Perpendicular to the diagonal from (100, 300): along (1, -1); the click's reach is 50 * sqrt 2.
    expectNear(vertices().back(), 150, 250, 2 * pixel(), "perpendicular to the feature's edge");
}
