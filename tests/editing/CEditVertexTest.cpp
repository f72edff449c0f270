#include <gtest/gtest.h>

#include <string>

#include "editing/CEditVertex.h"
#include "editing/FeatureHelpers.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/geometry/WkbCodec.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

std::string wktOf(IGeometry* g) { return g ? kv::com::query<IWks>(g)->exportToWkt() : std::string("none"); }

ComPtr<IGeometry> fromWkt(const std::string& wkt, ISpatialReference* sr = nullptr)
{
    GeometryBuffer b;
    EXPECT_TRUE(readWkt(wkt, b)) << wkt;
    return makeGeometry(b, sr);
}

}  // namespace

TEST(CEditVertex, ChangeTypeBetweenRingAndLine)
{
    CEditVertex v;
    ASSERT_EQ(v.SetFeature(fromWkt("POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))").get()), 1);
    ASSERT_EQ(v.Sketch.Parts[0]->Vertices.size(), 4u);
    EXPECT_EQ(v.ChangeType(3), 1);  // already
    EXPECT_EQ(v.ChangeType(2), 1);
    const CVovPolyline& line = *v.Sketch.Parts[0];
    ASSERT_EQ(line.Vertices.size(), 5u);
    EXPECT_EQ(line.Vertices[4].x, line.Vertices[0].x);
    EXPECT_EQ(line.Vertices[4].y, line.Vertices[0].y);
    EXPECT_EQ(line.Values[4], line.Values[0]);  // closed in Z as well
    EXPECT_EQ(v.GetSketchType(), 2);
    EXPECT_EQ(v.ChangeType(3), 1);
    EXPECT_EQ(v.Sketch.Parts[0]->Vertices.size(), 4u);
    EXPECT_EQ(v.GetSketchType(), 3);

    CEditVertex shortLine;
    ASSERT_EQ(shortLine.SetFeature(fromWkt("LINESTRING (0 0, 1 0, 1 1)").get()), 1);
    EXPECT_EQ(shortLine.ChangeType(3), 0);
    EXPECT_EQ(shortLine.ChangeType(258), 1);  // the low byte counts
}

// Loading a feature keeps its system and its parts; the geometry built again
// is the same; none empties.
TEST(CEditVertex, LoadsFeaturesAndBuildsThemAgain)
{
    auto mercator = spatialReferenceFromCode(3857);
    ASSERT_TRUE(mercator);
    CEditVertex v;
    const std::string holed = "POLYGON ((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1))";
    EXPECT_EQ(v.SetFeature(fromWkt(holed, mercator.get()).get()), 1);
    EXPECT_EQ(v.SketchActive, 1);
    EXPECT_EQ(v.Sketch.Parts.size(), 2u);
    EXPECT_EQ(v.GetSketchType(), 3);
    EXPECT_TRUE(kv::com::sameObject(v.SpatialReference.get(), mercator.get()));
    EXPECT_FALSE(v.GetGeometry()) << "nothing changed since it was loaded";
    v.Modified = 1;
    auto g = v.GetGeometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(wktOf(g.get()), holed);
    EXPECT_TRUE(kv::com::sameObject(g->spatialReference().get(), mercator.get()));
    EXPECT_EQ(v.Modified, 0);

    // A multipoint is one part of all its points and comes back as one.
    EXPECT_EQ(v.SetFeature(fromWkt("MULTIPOINT ((1 2), (3 4), (5 6))").get()), 1);
    EXPECT_EQ(v.Sketch.Parts.size(), 1u);
    EXPECT_EQ(v.GetSketchType(), 257);
    v.Modified = 1;
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "MULTIPOINT ((1 2), (3 4), (5 6))");

    EXPECT_EQ(v.SetFeature(nullptr), 0);
    EXPECT_EQ(v.SketchActive, 0);
    EXPECT_TRUE(v.Sketch.Parts.empty());
    EXPECT_FALSE(v.SpatialReference);
}

// An open line becomes a ring with all its vertices; a closed one drops only
// the vertex that repeats its first; Z and M go with the vertices both ways.
TEST(CEditVertex, LinesAndRingsConvertWithEveryVertexAndItsValues)
{
    struct Case {
        const char* from;
        int kind;
        const char* to;
    };
    const Case cases[] = {
        {"LINESTRING (0 0, 10 0, 10 10, 0 10)", 3, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", 3, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"LINESTRING ZM (0 0 1 2, 1 1 3 4, 2 0 5 6, 0 0 1 2)", 3, "POLYGON ZM ((0 0 1 2, 1 1 3 4, 2 0 5 6, 0 0 1 2))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 0))", 2, "LINESTRING (0 0, 10 0, 10 10, 0 0)"},
        {"LINESTRING (0 0, 10 0, 10 10)", 3, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(wktOf(ConvertGeometryType(fromWkt(c.from).get(), c.kind).get()), c.to);
    }
}
