/*
 * Checks copying lines at a distance to one side or both. Several lines are first joined by
 * JoinLinesToChain, which also reports where they met; the chain is offset as one line, and
 * CutCopyAtJunctions then uses those positions to cut the copy back into one piece per source
 * line. Offsetting the whole chain is what makes neighbouring pieces meet at the corners.
 */
#include <gtest/gtest.h>

#include "engine/editing/ParallelCopy.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;
using kv::test::wktsOf;

TEST(ParallelCopy, JoinsLinesIntoOneChainOrRefuses)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        bool joined;
        size_t points;
        // Indices into the chain's points where one line ends and the next begins.
        std::vector<uint32_t> junctions;
    };
    // In the first row the joint (10, 0) is the third of four points, so its index is 2. In the
    // second the other line is reversed to fit. Ends must coincide: a gap of 0.000001 is enough to
    // refuse. A branch, a loop and a single line are refused too, and leave both outputs empty.
    const Case cases[] = {
        {"end to start", {"LINESTRING (0 0, 5 0, 10 0)", "LINESTRING (10 0, 20 0)"}, true, 4, {2}},
        {"end to end", {"LINESTRING (0 0, 10 0)", "LINESTRING (20 0, 10 0)"}, true, 3, {1}},
        {"a branch at the joint",
         {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 0)", "LINESTRING (10 0, 10 10)"}, false, 0, {}},
        {"apart", {"LINESTRING (0 0, 10 0)", "LINESTRING (10.000001 0, 20 0)"}, false, 0, {}},
        {"one line", {"LINESTRING (0 0, 10 0)"}, false, 0, {}},
        {"a loop", {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 10 10)", "LINESTRING (10 10, 0 0)"}, false, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<GeometryBuffer> lines;
        for (const char* l : c.lines) lines.push_back(shapeOf(l));
        std::vector<WKSPoint> points;
        std::vector<uint32_t> junctions;
        EXPECT_EQ(JoinLinesToChain(lines, points, junctions), c.joined) << c.name;
        EXPECT_EQ(points.size(), c.points) << c.name;
        EXPECT_EQ(junctions, c.junctions) << c.name;
    }
}

TEST(ParallelCopy, WritesLeftFirstAndNothingForANegativeDistance)
{
    const GeometryBuffer line = shapeOf("LINESTRING (0 0, 10 0)");
    std::vector<GeometryBuffer> copies;
    ParallelCopies(line, 2, ParallelSide::Both, ParallelCorner::Mitered, copies);
    // Left is seen in the direction of the line: running towards +x, it is the side of +y.
    EXPECT_EQ(wktsOf(copies), (std::vector<std::string>{"LINESTRING (0 2, 10 2)", "LINESTRING (0 -2, 10 -2)"}));
    ParallelCopies(line, 2, ParallelSide::Right, ParallelCorner::Mitered, copies);
    EXPECT_EQ(wktsOf(copies), (std::vector<std::string>{"LINESTRING (0 -2, 10 -2)"}));
    // The vector still holds a copy from the call before, so it has to be emptied even when
    // nothing is written.
    ParallelCopies(line, -5, ParallelSide::Both, ParallelCorner::Mitered, copies);
    EXPECT_TRUE(copies.empty());
}

TEST(ParallelCopy, CutsTheCopyOfAJoinedLineAtItsJunctions)
{
    // The second line runs towards the joint and is reversed, giving the chain (0, 0), (10, 0),
    // (10, 10) with its junction at index 1.
    const GeometryBuffer lines[] = {shapeOf("LINESTRING (0 0, 10 0)"), shapeOf("LINESTRING (10 10, 10 0)")};
    std::vector<WKSPoint> points;
    std::vector<uint32_t> junctions;
    ASSERT_TRUE(JoinLinesToChain(lines, points, junctions));
    for (const bool left : {true, false}) {
        GeometryBuffer copy;
        ASSERT_TRUE(OffsetLineToSide(LineThrough(points), 1, left, ParallelCorner::Mitered, copy));
        std::vector<GeometryBuffer> pieces;
        CutCopyAtJunctions(copy, points, junctions, pieces);
        // The chain turns left at (10, 0), so the left copy has its corner inside at (9, 1) and
        // the right copy outside at (11, -1). The cut falls on that moved corner, not on the
        // source's own joint.
        const std::vector<std::string> expected =
            left ? std::vector<std::string>{"LINESTRING (0 1, 9 1)", "LINESTRING (9 1, 9 10)"}
                 : std::vector<std::string>{"LINESTRING (0 -1, 11 -1)", "LINESTRING (11 -1, 11 10)"};
        EXPECT_EQ(kv::test::wktsOf(pieces), expected) << left;
    }
}

// The engine's offset is flat: the copies take the line's Z and M across.
TEST(ParallelCopy, CopiesKeepTheLinesZAndM)
{
    std::vector<GeometryBuffer> copies;
    // Each end of a copy takes the values of the end it was moved from, the same on both sides.
    ParallelCopies(shapeOf("LINESTRING ZM (0 0 0 5, 10 0 10 6)"), 2, ParallelSide::Both, ParallelCorner::Mitered, copies);
    EXPECT_EQ(wktsOf(copies),
              (std::vector<std::string>{"LINESTRING ZM (0 2 0 5, 10 2 10 6)", "LINESTRING ZM (0 -2 0 5, 10 -2 10 6)"}));
}
