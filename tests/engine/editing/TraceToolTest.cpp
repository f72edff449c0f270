/*
 * Plays mouse drags with the trace tool over a stored square and checks which vertices reach the
 * sketch. The fixture starts the sketch, adds the polygon layer and then takes up the tool;
 * trace() turns map points into device positions and sends them as one drag.
 */
#include "tests/engine/editing/EditToolFixture.h"

using namespace kv::engine;

namespace {

class TraceToolTest : public kv::test::EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        editor->startSketch(2, false, false, nullptr);
        addLayer("GPKG", "parcel.gpkg", wkbPolygon, {"POLYGON ((100 100, 300 100, 300 300, 100 300, 100 100))"});
        useTool(clsid::TraceTool);
    }
    // Presses at one map point, drags through the others, releases at the last.
    void trace(std::vector<WKSPoint> along)
    {
        // The pointer arrives without a button first, as a real mouse would, before the press.
        move(device(along[0].x, along[0].y));
        press(device(along[0].x, along[0].y));
        for (size_t i = 1; i < along.size(); ++i) move(device(along[i].x, along[i].y), true);
        release(device(along.back().x, along.back().y));
    }
};

}  // namespace

TEST_F(TraceToolTest, FollowsTheFeatureEdgeThroughItsVertices)
{
    // The cursor strays to both sides of the edge, yet the result is just the start, the corner
    // passed and the end.
    trace({{200, 102}, {260, 98}, {297, 150}, {302, 200}});
    const auto v = vertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].x, 200, pixel());
    EXPECT_EQ(v[0].y, 100) << "on the edge, not at the cursor";
    EXPECT_EQ(v[1].x, 300) << "the feature's corner";
    EXPECT_EQ(v[1].y, 100);
    EXPECT_EQ(v[2].x, 300);
    EXPECT_NEAR(v[2].y, 200, pixel());
}

TEST_F(TraceToolTest, TakesTheShorterWayAroundARing)
{
    // Round the corner (100,100) the way is 100 units; the other way round the ring it is 700.
    trace({{150, 98}, {110, 102}, {98, 150}});
    const auto v = vertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].x, 100) << "round the corner at the ring's start";
    EXPECT_EQ(v[1].y, 100);
    EXPECT_EQ(v[2].x, 100);
    EXPECT_NEAR(v[2].y, 150, pixel());
}

TEST_F(TraceToolTest, APressAwayFromFeaturesOrEscapeAddsNothing)
{
    trace({{200, 200}, {250, 250}});
    EXPECT_EQ(editor->partCount(), 0);
    move(device(200, 102));
    press(device(200, 102));
    move(device(300, 150), true);
    // Sent while the button is still down, so the release that follows must not add the trace.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(ctrl->widget(), &esc);
    release(device(300, 150));
    EXPECT_EQ(editor->partCount(), 0);
}
