/*
 * Drives the rectangle and circle tools with clicks on a map and checks the vertices they leave in
 * the editor's sketch. A sketch has to be started before the tool is used, and its kind decides
 * whether the ring repeats its first corner. The tools hold their clicks back until the shape is
 * complete, then add it as one part. Clicks land on whole pixels, so positions are compared within
 * a pixel or two, while the shape's own geometry is held to far tighter limits.
 */
#include <cmath>

#include "engine/editing/ShapeTools.h"
#include "tests/engine/editing/EditToolFixture.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

class ShapeToolsTest : public kv::test::EditToolTest {};

}  // namespace

// Two corners and a width, at any angle; a polygon sketch takes the four
// corners, a line sketch the ring closed on its first corner.
TEST_F(ShapeToolsTest, RectangleFromTwoCornersAndAWidth)
{
    struct Case {
        int32_t kind;
        WKSPoint a, b, c;
        size_t count;
        const char* what;
    } cases[] = {
        {3, {100, 100}, {300, 100}, {250, 180}, 4, "along the x axis, width to the north"},
        {3, {100, 300}, {200, 200}, {250, 250}, 4, "a side at 45 degrees"},
        {2, {50, 50}, {50, 150}, {10, 90}, 5, "a line sketch closes its ring"},
    };
    for (const Case& c : cases) {
        editor->startSketch(c.kind, false, false, nullptr);
        useTool(clsid::RectangleTool);
        clickMap(c.a.x, c.a.y);
        clickMap(c.b.x, c.b.y);
        EXPECT_EQ(editor->partCount(), 0) << c.what << ": nothing before the third click";
        clickMap(c.c.x, c.c.y);
        const auto v = vertices();
        ASSERT_EQ(v.size(), c.count) << c.what;
        // Right angles at every corner and opposite sides of equal length.
        for (int i = 0; i < 4; ++i) {
            const WKSPoint p = v[i], q = v[(i + 1) % 4], r = v[(i + 2) % 4];
            const double dot = (q.x - p.x) * (r.x - q.x) + (q.y - p.y) * (r.y - q.y);
            EXPECT_NEAR(dot, 0.0, 1e-6) << c.what << " corner " << i;
        }
        EXPECT_NEAR(distanceOf(v[0], v[1]), distanceOf(v[2], v[3]), 1e-9) << c.what;
        // The first side runs between the two clicks; the width reaches the third.
        EXPECT_NEAR(distanceOf(v[0], v[1]), distanceOf(c.a, c.b), 2 * pixel()) << c.what;
        const double dx = v[1].x - v[0].x, dy = v[1].y - v[0].y;
        // The cross product divided by the first side's length is the distance of the third click
        // from the far side's line. In the first case that line is y = 180, through (250, 180).
        const double across = std::abs((c.c.x - v[3].x) * dy - (c.c.y - v[3].y) * dx) / std::hypot(dx, dy);
        EXPECT_NEAR(across, 0.0, 2 * pixel()) << c.what << ": the far side passes through the third click";
        if (c.count == 5) {
            EXPECT_EQ(v[4].x, v[0].x);
            EXPECT_EQ(v[4].y, v[0].y);
        }
    }
}

TEST_F(ShapeToolsTest, RectangleIsAPartOfItsOwnAndEscapeDropsItsClicks)
{
    editor->startSketch(3, false, false, nullptr);
    useTool(clsid::RectangleTool);
    editor->insertVertex(-1, -1, {10, 10, 0, 0});
    editor->insertVertex(-1, -1, {20, 10, 0, 0});
    editor->insertVertex(-1, -1, {20, 20, 0, 0});
    // This click is pending when Escape arrives. If it were kept, the rectangle would be complete
    // one click early and start at x = 100 instead of 200.
    clickMap(100, 100);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(ctrl->widget(), &esc);
    clickMap(200, 200);
    clickMap(300, 200);
    clickMap(300, 300);
    ASSERT_EQ(editor->partCount(), 2) << "a ring beside the one drawn";
    EXPECT_EQ(editor->vertexCount(0), 3);
    const auto v = vertices(1);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 200, pixel()) << "begun after Escape";
}

TEST_F(ShapeToolsTest, CircleFromItsCentreAndAPointOnIt)
{
    editor->startSketch(3, false, false, nullptr);
    useTool(clsid::CircleTool);
    clickMap(200, 200);
    EXPECT_EQ(editor->partCount(), 0);
    clickMap(260, 280);
    const auto v = vertices();
    ASSERT_EQ(v.size(), size_t(CircleTool::kVertices));
    // Both clicks are taken through the same pixel rounding as the tool's, which is why the radius
    // can be checked to 1e-9 below. Against the ideal hypot(60, 80) = 100 it only holds within
    // pixels.
    const WKSPoint centre = mapAt(device(200, 200)), on = mapAt(device(260, 280));
    const double r = distanceOf(centre, on);
    EXPECT_NEAR(r, 100, 2 * pixel());
    for (const WKSPoint& p : v) EXPECT_NEAR(distanceOf(centre, p), r, 1e-9);
    EXPECT_EQ(v[0].x, on.x) << "starts at the second click";
    // Evenly spaced: every chord the same length, and counter-clockwise.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_NEAR(distanceOf(v[i - 1], v[i]), distanceOf(v[0], v[1]), 1e-9);
    // A positive cross product of two successive radii means the vertices run counter-clockwise.
    const double cross = (v[1].x - centre.x) * (v[2].y - centre.y) - (v[1].y - centre.y) * (v[2].x - centre.x);
    EXPECT_GT(cross, 0);
}
