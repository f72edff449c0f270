/*
 * Checks buffering, folding a list of shapes into one, and clipping by a cutter. The results are
 * compared mostly by area and ring count, because the vertex order of an overlay result is not
 * what matters here. Buffers are held against a direct call of GEOS, and measures are looked up by
 * position. An operation with nothing to give reports that through its return value.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/editing/OverlayEdits.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosBridge.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;

TEST(OverlayEdits, BufferMatchesTheGeometryEngine)
{
    GeometryBuffer out;
    // A distance of 0 is refused rather than giving back the shape.
    EXPECT_FALSE(BufferShape(shapeOf("POINT (0 0)"), 0, out));
    ASSERT_TRUE(BufferShape(shapeOf("POINT (0 0)"), 10, out));
    geos::GeomPtr p = geos::toGeos(shapeOf("POINT (0 0)"));
    // The 8 is the number of segments per quarter circle. BufferShape has to use the same number,
    // or the coordinates compared below would differ. The call returns a new geometry, which
    // direct owns.
    geos::GeomPtr direct(GEOSBuffer_r(geos::context(), p.get(), 10, 8));
    GeometryBuffer theirs;
    ASSERT_TRUE(geos::fromGeos(direct.get(), theirs));
    EXPECT_EQ(out.xy, theirs.xy);
    // A negative distance shrinks an area; shrunk away there is no result.
    ASSERT_TRUE(BufferShape(shapeOf("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"), -1, out));
    // One unit goes from every side, leaving 8 by 8. At -6 the two sides, 10 apart, pass each
    // other and nothing is left.
    EXPECT_DOUBLE_EQ(ops::area(out), 64);
    EXPECT_FALSE(BufferShape(shapeOf("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"), -6, out));
}

TEST(OverlayEdits, FoldsIntersectAndUnion)
{
    const GeometryBuffer squares[] = {shapeOf("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"),
                                      shapeOf("POLYGON ((5 0, 15 0, 15 10, 5 10, 5 0))"),
                                      shapeOf("POLYGON ((50 50, 60 50, 60 60, 50 60, 50 50))")};
    GeometryBuffer out;
    size_t taken = 0;
    ASSERT_TRUE(FoldShapes(squares, OverlayFold::Union, out, &taken));
    // The count is of the shapes folded onto the first one, so three squares give 2. The area is
    // 300 less the 50 the first two share.
    EXPECT_EQ(taken, 2u);
    EXPECT_DOUBLE_EQ(ops::area(out), 250);
    // The third square meets nothing of the first two: that step gives no
    // result and the accumulation stays.
    ASSERT_TRUE(FoldShapes(squares, OverlayFold::Intersect, out, &taken));
    EXPECT_EQ(taken, 1u);
    EXPECT_DOUBLE_EQ(ops::area(out), 50);
    // Starting from the second square, the only step fails. With no step taken the fold itself
    // fails, unlike above, where one had succeeded.
    EXPECT_FALSE(FoldShapes(std::span(squares).subspan(1), OverlayFold::Intersect, out, &taken));
    EXPECT_EQ(taken, 0u);
}

TEST(OverlayEdits, ClipDiscardsOrPreservesTheCuttersArea)
{
    struct Case {
        const char* name;
        const char* shape;
        ClipMode mode;
        ClipOutcome outcome;
        double area;
        size_t rings;
    };
    const char* cutter = "POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))";
    // Discard takes the cutter's area out of the shape (100 - 4 = 96, the hole being the second
    // ring) and Preserve keeps only that area. A shape wholly inside the cutter still counts as
    // Changed under Preserve, though its area stays 1. Sharing just the edge at x = 6 is no
    // overlap, so that shape is Untouched.
    const Case cases[] = {
        {"discard inside", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", ClipMode::Discard, ClipOutcome::Changed, 96, 2},
        {"preserve inside", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", ClipMode::Preserve, ClipOutcome::Changed, 4, 1},
        {"preserve within", "POLYGON ((4.5 4.5, 5.5 4.5, 5.5 5.5, 4.5 5.5, 4.5 4.5))", ClipMode::Preserve,
         ClipOutcome::Changed, 1, 1},
        {"discard within", "POLYGON ((4.5 4.5, 5.5 4.5, 5.5 5.5, 4.5 5.5, 4.5 4.5))", ClipMode::Discard,
         ClipOutcome::Emptied, 0, 0},
        {"touching", "POLYGON ((6 4, 8 4, 8 6, 6 6, 6 4))", ClipMode::Preserve, ClipOutcome::Untouched, 0, 0},
        {"apart", "POLYGON ((20 20, 21 20, 21 21, 20 20))", ClipMode::Discard, ClipOutcome::Untouched, 0, 0},
    };
    GeometryBuffer out;
    for (const auto& c : cases) {
        EXPECT_EQ(ClipShape(shapeOf(c.shape), shapeOf(cutter), c.mode, out), c.outcome) << c.name;
        // For Emptied and Untouched the expected area is 0 although out held an earlier row's
        // result, so ClipShape must clear it.
        EXPECT_DOUBLE_EQ(ops::area(out), c.area) << c.name;
        EXPECT_EQ(out.pathCount(), c.rings) << c.name;
    }
}

// The engine keeps no M: a vertex the result shares with a source keeps the
// source's values, a new vertex takes them from the nearest source edge.
TEST(OverlayEdits, UnionAndClipKeepTheSourcesMeasures)
{
    // Keyed by position, so neither the start nor the direction of the ring matters. The closing
    // vertex falls on the key of the first, so a ring of five vertices gives four entries.
    const auto measures = [](const GeometryBuffer& g) {
        std::map<std::pair<double, double>, double> out;
        EXPECT_TRUE(g.hasM);
        for (size_t i = 0; i < g.vertexCount() && g.hasM; ++i) out[{g.xy[2 * i], g.xy[2 * i + 1]}] = g.m[i];
        return out;
    };
    // Both squares carry the same M at the shared corners, 2 and 3, so it makes no difference
    // which source supplies them.
    const GeometryBuffer shapes[] = {shapeOf("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))"),
                                     shapeOf("POLYGON M ((10 0 2, 20 0 5, 20 10 6, 10 10 3, 10 0 2))")};
    GeometryBuffer out;
    ASSERT_TRUE(FoldShapes(shapes, OverlayFold::Union, out));
    EXPECT_EQ(measures(out), (std::map<std::pair<double, double>, double>{
                                 {{0, 0}, 1}, {{20, 0}, 5}, {{20, 10}, 6}, {{0, 10}, 4}, {{10, 0}, 2}, {{10, 10}, 3}}))
        << wktOf(out);

    // The cutter reaches past the square above and below, so its own corners stay out of the
    // result. The new vertices lie halfway along two edges: M is 5 between 0 and 10, and 25
    // between 20 and 30.
    ASSERT_EQ(ClipShape(shapeOf("POLYGON M ((0 0 0, 10 0 10, 10 10 20, 0 10 30, 0 0 0))"),
                        shapeOf("POLYGON ((5 -1, 15 -1, 15 11, 5 11, 5 -1))"), ClipMode::Discard, out),
              ClipOutcome::Changed);
    EXPECT_EQ(measures(out),
              (std::map<std::pair<double, double>, double>{{{0, 0}, 0}, {{5, 0}, 5}, {{5, 10}, 25}, {{0, 10}, 30}}))
        << wktOf(out);
}
