/*
 * Checks the two steps of dividing a line. DivisionByLength, DivisionByCount and SplitPosition
 * turn a length and a rule into distances along the line, and CutLine or DivisionPoints turns such
 * distances into pieces or points. Shapes go in and come out as WKT text, so the expected results
 * read as coordinates.
 */
#include <gtest/gtest.h>

#include "engine/editing/LineDivision.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;
using kv::test::wktsOf;

TEST(LineDivision, DividesByLengthAndByCount)
{
    struct Case {
        const char* name;
        const char* line;
        std::vector<double> cuts;
        std::vector<std::string> pieces;
    };
    // A division by length leaves the remainder to the last piece: 10 by 3 cuts at 3, 6 and 9, and
    // the last piece is 1 long. Over the bend the cut at 5 uses up the 4 of the first segment and
    // goes 1 up the second, to (4, 1).
    const Case cases[] = {
        {"10 by 3", "LINESTRING (0 0, 10 0)", DivisionByLength(10, 3),
         {"LINESTRING (0 0, 3 0)", "LINESTRING (3 0, 6 0)", "LINESTRING (6 0, 9 0)", "LINESTRING (9 0, 10 0)"}},
        {"10 by 5", "LINESTRING (0 0, 10 0)", DivisionByLength(10, 5),
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)"}},
        {"into 2 over a bend", "LINESTRING (0 0, 4 0, 4 6)", DivisionByCount(10, 2),
         {"LINESTRING (0 0, 4 0, 4 1)", "LINESTRING (4 1, 4 6)"}},
        // A cut on a vertex ends one piece there and starts the next there.
        {"cut on a vertex", "LINESTRING (0 0, 5 0, 10 0)", {5},
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)"}},
    };
    // One vector serves all rows, so CutLine has to replace its contents; appended pieces would
    // fail the second row.
    std::vector<GeometryBuffer> pieces;
    for (const auto& c : cases) {
        ASSERT_TRUE(CutLine(shapeOf(c.line), c.cuts, pieces)) << c.name;
        EXPECT_EQ(wktsOf(pieces), c.pieces) << c.name;
    }
    // A step as long as the line has no cut inside it, and a step of 0 gives none either.
    EXPECT_TRUE(DivisionByLength(10, 10).empty());
    EXPECT_TRUE(DivisionByLength(10, 0).empty());
    // Distances are measured along one path, so a line of two members is refused.
    EXPECT_FALSE(CutLine(shapeOf("MULTILINESTRING ((0 0, 1 0), (2 0, 3 0))"), std::vector<double>{0.5}, pieces));
}

TEST(LineDivision, DivisionIntoPointsGivesBothEndsAndTheCuts)
{
    std::vector<GeometryBuffer> points;
    const GeometryBuffer line = shapeOf("LINESTRING Z (0 0 0, 8 0 8)");
    // The cuts of 8 into 4 are 2, 4 and 6; with the two ends that makes five points.
    ASSERT_TRUE(DivisionPoints(line, DivisionByCount(SingleLineLength(line), 4), points));
    EXPECT_EQ(kv::test::wktsOf(points), (std::vector<std::string>{"POINT Z (0 0 0)", "POINT Z (2 0 2)",
                                                                   "POINT Z (4 0 4)", "POINT Z (6 0 6)",
                                                                   "POINT Z (8 0 8)"}));
}

TEST(LineDivision, SplitInterpolatesZAndLeavesTheSourceAsItWas)
{
    const GeometryBuffer line = shapeOf("LINESTRING ZM (0 0 0 0, 10 0 10 1, 20 0 20 2)");
    const std::string before = wktOf(line);
    // 25 percent from the end of a line of 20 cuts at 15, halfway along the
    // segment from Z 10 to Z 20: the cut's Z is 15, not the end vertex's 20.
    const double at = SplitPosition(SingleLineLength(line), 25, true, true);
    // The length is the flat one, 20. Measured up the slope it would be about 28.3 and the cut
    // would fall near 21.2.
    EXPECT_EQ(at, 15);
    std::vector<GeometryBuffer> pieces;
    ASSERT_TRUE(CutLine(line, std::vector<double>{at}, pieces));
    // M is interpolated like Z: halfway from 1 to 2 is 1.5. Both pieces carry the cut vertex with
    // the same values.
    EXPECT_EQ(wktsOf(pieces), (std::vector<std::string>{"LINESTRING ZM (0 0 0 0, 10 0 10 1, 15 0 15 1.5)",
                                                         "LINESTRING ZM (15 0 15 1.5, 20 0 20 2)"}));
    EXPECT_EQ(wktOf(line), before);
    // With both flags off the value counts from the start; from the end it would be 70.
    EXPECT_EQ(SplitPosition(100, 30, false, false), 30);
}
