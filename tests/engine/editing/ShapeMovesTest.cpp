/*
 * Checks the arithmetic behind turning, shifting and centring shapes, on small shapes read from
 * text. An angle is first sorted into no change, refused or turn, and the rotation has to agree
 * with that sorting. Rotation and offset edit the buffer they are given and return whether they
 * changed it.
 */
#include <gtest/gtest.h>

#include "engine/editing/ShapeMoves.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;

TEST(ShapeMoves, RotateAcceptsOnlyTheDialogsRange)
{
    struct Case {
        double degrees;
        RotateRequest request;
    };
    const Case cases[] = {
        {0, RotateRequest::NoChange},   {360, RotateRequest::NoChange}, {360.5, RotateRequest::Refused},
        {-0.5, RotateRequest::Refused}, {90, RotateRequest::Turn},      {359.9, RotateRequest::Turn},
        {std::nan(""), RotateRequest::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyRotateAngle(c.degrees), c.request) << c.degrees;
        GeometryBuffer g = shapeOf("LINESTRING (1 0, 2 0)");
        // 0 and 360 are accepted but turn nothing, so they return false just as the refused angles
        // do; only the classification tells the two apart.
        EXPECT_EQ(RotateShapeClockwise(g, {0, 0}, c.degrees), c.request == RotateRequest::Turn) << c.degrees;
        if (c.request != RotateRequest::Turn) EXPECT_EQ(wktOf(g), "LINESTRING (1 0, 2 0)") << c.degrees;
    }
    // 90 degrees turns clockwise.
    GeometryBuffer g = shapeOf("POINT Z (1 0 7)");
    ASSERT_TRUE(RotateShapeClockwise(g, {0, 0}, 90));
    EXPECT_NEAR(g.xy[0], 0, 1e-12);
    EXPECT_NEAR(g.xy[1], -1, 1e-12);
    EXPECT_EQ(g.z[0], 7);
}

TEST(ShapeMoves, OffsetInDoublesAndNothingForZero)
{
    GeometryBuffer g = shapeOf("POINT (1000000.123 2000000.456)");
    EXPECT_FALSE(OffsetShape(g, 0, 0));
    EXPECT_EQ(wktOf(g), "POINT (1000000.123 2000000.456)");
    // A millimetre near a million survives (six floats would lose it).
    ASSERT_TRUE(OffsetShape(g, 0.001, -0.001));
    EXPECT_EQ(g.xy[0], 1000000.123 + 0.001);
    EXPECT_EQ(g.xy[1], 2000000.456 - 0.001);

    double dx = 0, dy = 0;
    ASSERT_TRUE(MoveToOffset(shapeOf("POINT (3 4)"), 10, 20, dx, dy));
    EXPECT_EQ(dx, 7);
    EXPECT_EQ(dy, 16);
    EXPECT_FALSE(MoveToOffset(shapeOf("LINESTRING (0 0, 1 1)"), 10, 20, dx, dy));

    WKSPoint c;
    const GeometryBuffer both[] = {shapeOf("POINT (0 0)"), shapeOf("LINESTRING (4 2, 6 8)")};
    // One envelope spans both shapes, x 0 to 6 and y 0 to 8, hence (3, 4). Averaging the two
    // shapes' own centres would give (2.5, 2.5).
    ASSERT_TRUE(EnvelopeCentre(both, c));
    EXPECT_EQ(c.x, 3);
    EXPECT_EQ(c.y, 4);
}
