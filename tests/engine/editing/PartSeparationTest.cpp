/*
 * Checks taking a shape apart. SeparateParts gives one shape per member, or the rings of a single
 * polygon that has a hole, while SegmentsOfLines gives one line per segment. Both answer with an
 * empty list when there is nothing to take apart, so a caller can tell that the source should stay
 * as it is.
 */
#include <gtest/gtest.h>

#include "engine/editing/PartSeparation.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktsOf;

TEST(PartSeparation, SeparatesMultiPartShapesKeepingHolesWithTheirShell)
{
    struct Case {
        const char* source;
        std::vector<std::string> parts;
    };
    // The type decides as well as the count: a multipolygon with one member still gives that
    // member as a plain polygon, whereas a plain line gives nothing.
    const Case cases[] = {
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2)), ((20 0, 30 0, 30 10, 20 10, 20 0)))",
         {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
          "POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"}},
        // One polygon with a hole: the outer ring and the hole, filled, each
        // running as the outer ring runs, Z kept.
        {"POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1), (2 2 5, 4 2 6, 4 4 7, 2 4 8, 2 2 5))",
         {"POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))", "POLYGON Z ((2 2 5, 2 4 8, 4 4 7, 4 2 6, 2 2 5))"}},
        // Without a hole there is nothing to separate.
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {}},
        {"MULTILINESTRING Z ((0 0 1, 1 0 2), (2 0 3, 3 0 4), (4 0 5, 5 0 6))",
         {"LINESTRING Z (0 0 1, 1 0 2)", "LINESTRING Z (2 0 3, 3 0 4)", "LINESTRING Z (4 0 5, 5 0 6)"}},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)))", {"POLYGON ((0 0, 1 0, 1 1, 0 0))"}},
        {"LINESTRING (0 0, 1 0)", {}},
    };
    // Shared by all rows: a row that expects no parts follows one that gave two, so SeparateParts
    // must clear the list.
    std::vector<GeometryBuffer> parts;
    for (const auto& c : cases) {
        SeparateParts(shapeOf(c.source), parts);
        EXPECT_EQ(wktsOf(parts), c.parts) << c.source;
    }
}

TEST(PartSeparation, SplitsLinesAtEveryVertexKeepingValues)
{
    std::vector<GeometryBuffer> segments;
    SegmentsOfLines(shapeOf("LINESTRING Z (0 0 1, 1 0 2, 1 1 3, 2 1 4)"), segments);
    // Four points give three segments; an inner vertex is written twice, with its Z in both.
    EXPECT_EQ(wktsOf(segments), (std::vector<std::string>{"LINESTRING Z (0 0 1, 1 0 2)", "LINESTRING Z (1 0 2, 1 1 3)",
                                                          "LINESTRING Z (1 1 3, 2 1 4)"}));
    SegmentsOfLines(shapeOf("MULTILINESTRING ((0 0, 1 0), (5 5, 6 5, 7 5))"), segments);
    // The first member is already a single segment and gives nothing; only the member of three
    // points is split.
    EXPECT_EQ(wktsOf(segments), (std::vector<std::string>{"LINESTRING (5 5, 6 5)", "LINESTRING (6 5, 7 5)"}));
    SegmentsOfLines(shapeOf("POLYGON ((0 0, 1 0, 1 1, 0 0))"), segments);
    // Polygons are not split, and the two segments from the call before are gone.
    EXPECT_TRUE(segments.empty());
}
