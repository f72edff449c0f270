/*
 * Checks how several shapes become one. MergeShapes chains lines whose ends meet and unites
 * polygons, with the index of a chosen shape deciding which way joined lines run. JoinLinePieces
 * does the joining for the members of a single shape and is stricter, as it fails where
 * MergeShapes would keep the lines apart.
 */
#include <gtest/gtest.h>

#include "engine/editing/MergeShapes.h"
#include "engine/geometry/GeometryOps.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;

TEST(MergeShapes, JoinsLinesTheWayTheChosenLineRuns)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        // Index into lines of the one whose direction the result takes.
        size_t chosen;
        const char* result;
    };
    const Case cases[] = {
        {"three lines of mixed direction",
         {"LINESTRING (0 0, 1 0)", "LINESTRING (2 0, 1 0)", "LINESTRING (2 0, 3 0)"},
         0,
         "LINESTRING (0 0, 1 0, 2 0, 3 0)"},
        {"the same lines, the reversed one chosen",
         {"LINESTRING (0 0, 1 0)", "LINESTRING (2 0, 1 0)", "LINESTRING (2 0, 3 0)"},
         1,
         "LINESTRING (3 0, 2 0, 1 0, 0 0)"},
        {"two lines from one start", {"LINESTRING (0 0, 1 0)", "LINESTRING (0 0, 0 1)"}, 0,
         "LINESTRING (0 1, 0 0, 1 0)"},
        {"lines apart stay apart", {"LINESTRING (0 0, 1 0)", "LINESTRING (5 5, 6 5)"}, 0,
         "MULTILINESTRING ((0 0, 1 0), (5 5, 6 5))"},
    };
    for (const auto& c : cases) {
        std::vector<GeometryBuffer> shapes;
        for (const char* l : c.lines) shapes.push_back(shapeOf(l));
        GeometryBuffer out;
        ASSERT_TRUE(MergeShapes(shapes, c.chosen, out)) << c.name;
        EXPECT_EQ(wktOf(out), c.result) << c.name;
    }
}

TEST(MergeShapes, UnitesPolygonsAndDropsDegenerateOnes)
{
    // The two squares share the edge at x = 10 and become one part of area 200; the triangle adds
    // 0.5 and is the second part.
    std::vector<GeometryBuffer> shapes{shapeOf("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"),
                                       shapeOf("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"),
                                       shapeOf("MULTIPOLYGON (((30 0, 31 0, 30 0)), ((40 0, 41 0, 41 1, 40 0)))")};
    GeometryBuffer out;
    ASSERT_TRUE(MergeShapes(shapes, 1, out));
    // The ring of three points is left out; the triangle (four) is kept.
    EXPECT_DOUBLE_EQ(ops::area(out), 200.5);
    EXPECT_EQ(out.partCount(), 2u);
}

TEST(MergeShapes, JoiningNeedsTouchingEnds)
{
    GeometryBuffer out;
    // The gap from (1, 0) to (2, 0) makes the join fail instead of giving a line of two members.
    EXPECT_FALSE(JoinLinePieces(shapeOf("MULTILINESTRING ((0 0, 1 0), (2 0, 3 0))"), out));
    // A ring of members is one closed chain.
    ASSERT_TRUE(JoinLinePieces(shapeOf("MULTILINESTRING Z ((0 0 1, 1 0 2), (1 0 2, 1 1 3), (1 1 3, 0 0 1))"), out));
    // Three members of two points make four points, not six: each joint is written once, and the
    // first point is repeated at the end to close the chain.
    EXPECT_EQ(wktOf(out), "LINESTRING Z (0 0 1, 1 0 2, 1 1 3, 0 0 1)");
}
