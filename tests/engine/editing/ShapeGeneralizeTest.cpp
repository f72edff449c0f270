#include <gtest/gtest.h>

#include <cmath>

#include "engine/editing/ShapeGeneralize.h"
#include "engine/geometry/GeosBridge.h"
#include "tests/engine/editing/ShapeText.h"

using namespace kv::engine;
using kv::test::shapeOf;
using kv::test::wktOf;

namespace {

struct GeneralizeCase {
    const char* name;
    const char* line;
    double tolerance;
    std::vector<uint32_t> kept;
};

}  // namespace

TEST(ShapeGeneralize, DouglasPeuckerTable)
{
    const GeneralizeCase cases[] = {
        // Everything within the tolerance of the chord: only the ends stay.
        {"collinear", "LINESTRING (0 0, 1 0.1, 2 0, 3 0.1, 4 0)", 0.5, {0, 4}},
        // Points 1 and 2 are equally far from the chord: the first is kept.
        {"tie", "LINESTRING (0 0, 1 1, 3 1, 4 0)", 0.7, {0, 1, 3}},
        // Point 1 lies exactly at the tolerance from point 0, so it survives
        // the radial pass and point 2 (0.5 from it) does not; point 1 lies
        // exactly at the tolerance from the chord, so the section is not split.
        {"radial boundary", "LINESTRING (0 0, 0 1, 0 1.5, 10 0)", 1.0, {0, 3}},
        {"at tolerance", "LINESTRING (0 0, 5 1, 10 0)", 1.0, {0, 2}},
        {"beyond tolerance", "LINESTRING (0 0, 5 1, 10 0)", 0.999, {0, 1, 2}},
        // A closed triangle keeps all four points.
        {"triangle", "LINESTRING (0 0, 10 0, 5 10, 0 0)", 1.0, {0, 1, 2, 3}},
        // The last point is kept even when the radial pass would drop it.
        {"short end", "LINESTRING (0 0, 5 5, 5.1 5)", 1.0, {0, 2}},
        // A tolerance that is not a number judges nothing away.
        {"no tolerance", "LINESTRING (0 0, 1 0.1, 2 0)", std::nan(""), {0, 1, 2}},
    };
    std::vector<uint32_t> kept;
    for (const auto& c : cases) {
        const GeometryBuffer g = shapeOf(c.line);
        GeneralizePath(g.xy, c.tolerance, kept);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(ShapeGeneralize, AgreesWithTheGeometryEngineWhereNoPointIsNearerThanTheTolerance)
{
    // A wavy line whose vertices lie farther apart than the tolerance: the
    // radial pass drops nothing, so the plain Douglas-Peucker of the geometry
    // engine must keep the same points.
    GeometryBuffer line;
    line.type = GeometryType::LineString;
    line.startPart(GeometryType::LineString);
    for (int i = 0; i < 400; ++i) line.addVertex(i * 1.0, 3 * std::sin(i * 0.37) + std::sin(i * 1.9));
    line.endPath();
    line.finish();
    for (double tolerance : {0.2, 0.5, 0.9}) {
        GeometryBuffer ours;
        EXPECT_GT(GeneralizeShape(line, tolerance, ours).changedPaths, 0u);
        geos::GeomPtr g = geos::toGeos(line);
        geos::GeomPtr simplified(GEOSSimplify_r(geos::context(), g.get(), tolerance));
        GeometryBuffer theirs;
        ASSERT_TRUE(geos::fromGeos(simplified.get(), theirs));
        EXPECT_EQ(ours.xy, theirs.xy) << tolerance;
    }
}

TEST(ShapeGeneralize, KeepsValuesAndUnchangedParts)
{
    struct Case {
        const char* source;
        double tolerance;
        size_t changed;
        const char* result;
    };
    const Case cases[] = {
        // Z and M of the kept vertices stay theirs.
        {"LINESTRING ZM (0 0 1 7, 5 0.1 2 8, 10 0 3 9)", 1, 1, "LINESTRING ZM (0 0 1 7, 10 0 3 9)"},
        // The straight part is kept as it was beside the simplified one.
        {"MULTILINESTRING ((0 0, 5 0.1, 10 0), (0 5, 10 5))", 1, 1, "MULTILINESTRING ((0 0, 10 0), (0 5, 10 5))"},
        // The hole the tolerance would collapse stays; the shell is simplified.
        {"POLYGON ((0 0, 5 0.1, 10 0, 10 10, 0 10, 0 0), (4 4, 4.5 4, 4.5 4.5, 4 4))", 1, 1,
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 4.5 4, 4.5 4.5, 4 4))"},
        // Nothing the tolerance can shorten: the feature is left alone.
        {"POLYGON ((0 0, 10 0, 5 10, 0 0))", 1, 0, "POLYGON ((0 0, 10 0, 5 10, 0 0))"},
        {"LINESTRING (0 0, 10 0)", 1, 0, "LINESTRING (0 0, 10 0)"},
    };
    for (const auto& c : cases) {
        GeometryBuffer out;
        EXPECT_EQ(GeneralizeShape(shapeOf(c.source), c.tolerance, out).changedPaths, c.changed) << c.source;
        EXPECT_EQ(wktOf(out), c.result) << c.source;
    }
}

TEST(ShapeGeneralize, SmoothSamplesInTheShapesOwnUnits)
{
    // The same corner at two scales (metres and a thousandth of that, as in
    // degrees): with a step in the shape's units both are rounded alike.
    for (double scale : {1.0, 0.001}) {
        const GeometryBuffer corner = shapeOf(scale == 1.0 ? "LINESTRING Z (0 0 0, 100 0 10, 100 100 20)"
                                                           : "LINESTRING Z (0 0 0, 0.1 0 10, 0.1 0.1 20)");
        GeometryBuffer out;
        EXPECT_EQ(SmoothShape(corner, 1 * scale, 5 * scale, out).changedPaths, 1u) << scale;
        EXPECT_GT(out.vertexCount(), 20u) << scale;
        EXPECT_LT(out.vertexCount(), 60u) << scale;
        // No doubled vertices; the ends stay; Z runs from 0 to 20 along the curve.
        for (size_t i = 1; i < out.vertexCount(); ++i) {
            EXPECT_FALSE(out.xy[2 * i] == out.xy[2 * i - 2] && out.xy[2 * i + 1] == out.xy[2 * i - 1]) << i;
            EXPECT_GE(out.z[i], out.z[i - 1]) << i;
        }
        EXPECT_EQ(out.z.front(), 0);
        EXPECT_EQ(out.z.back(), 20);
        EXPECT_DOUBLE_EQ(out.xy[out.xy.size() - 1], 100 * scale);
    }
    // A two-point line has no corner to round.
    GeometryBuffer out;
    EXPECT_EQ(SmoothShape(shapeOf("LINESTRING (0 0, 10 0)"), 1, 1, out).changedPaths, 0u);
    EXPECT_EQ(wktOf(out), "LINESTRING (0 0, 10 0)");
    // A smoothed ring stays closed.
    EXPECT_EQ(SmoothShape(shapeOf("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"), 1, 1, out).changedPaths, 1u);
    ASSERT_GT(out.vertexCount(), 8u);
    EXPECT_EQ(out.xy[0], out.xy[out.xy.size() - 2]);
    EXPECT_EQ(out.xy[1], out.xy[out.xy.size() - 1]);
}
