#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing/CEditVertex.h"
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

void addPoints(CEditVertex& v, const std::vector<WKSPoint>& pts)
{
    for (const WKSPoint& p : pts) EXPECT_EQ(v.AddPoint(makePoint(p.x, p.y).get(), 0.0), 1);
}

double angleOf(const WKSPoint& p) { return std::atan2(p.y, p.x) / 0.017453292519943295; }

}  // namespace

// A multipoint sketch gathers its points in part 0 and clearing keeps its kind.
TEST(CEditVertex, MultipointSketch)
{
    CEditVertex v;
    v.StartSketch(257, nullptr, false, false);
    EXPECT_EQ(v.Sketch.Type, 4);
    ASSERT_EQ(v.Sketch.Parts.size(), 1u);
    EXPECT_EQ(v.Sketch.Parts[0]->Type, 1);
    EXPECT_EQ(v.GetSketchType(), 257);
    addPoints(v, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(v.Sketch.Parts.size(), 1u);
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "MULTIPOINT ((1 2), (3 4), (5 6))");
    EXPECT_EQ(v.Modified, 0);
    EXPECT_FALSE(v.GetGeometry());  // nothing changed since

    EXPECT_EQ(v.ClearPoints(), 1);
    EXPECT_EQ(v.GetSketchType(), 257);
    addPoints(v, {{7, 8}});
    ASSERT_EQ(v.Sketch.Parts.size(), 1u);
    EXPECT_EQ(v.Sketch.Parts[0]->Vertices.size(), 1u);
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "MULTIPOINT ((7 8))");
}

// The special value takes the point's Z; a point without Z gives 0.
TEST(CEditVertex, SpecialValueTakesThePointsZ)
{
    CEditVertex v;
    EXPECT_EQ(v.AddPoint(makePoint(1, 1).get(), 0.0), 0);  // no sketch yet
    v.StartSketch(2, nullptr, true, false);
    auto withZ = makePoint(1, 2);
    kv::com::query<IPointZ>(withZ)->setZ(42.5);
    EXPECT_EQ(v.AddPoint(withZ.get(), CEditVertex::kValueFromZ), 1);
    EXPECT_EQ(v.AddPoint(makePoint(3, 4).get(), CEditVertex::kValueFromZ), 1);
    EXPECT_EQ(v.AddPoint(makePoint(5, 6).get(), 7.0), 1);
    EXPECT_EQ(v.Sketch.Parts[0]->Values, (std::vector<double>{42.5, 0.0, 7.0}));
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "LINESTRING Z (1 2 42.5, 3 4 0, 5 6 7)");
    // A measured sketch writes its values as M.
    v.StartSketch(2, nullptr, true, true);
    v.AddPoint(makePoint(0, 0).get(), 1.5);
    v.AddPoint(makePoint(1, 0).get(), 2.5);
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "LINESTRING M (0 0 1.5, 1 0 2.5)");
}

TEST(CEditVertex, ChangeTypeBetweenRingAndLine)
{
    CEditVertex v;
    v.StartSketch(3, nullptr, true, false);
    const WKSPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) v.AddPoint(makePoint(square[i].x, square[i].y).get(), i + 1.0);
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
    shortLine.StartSketch(2, nullptr, false, false);
    addPoints(shortLine, {{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(shortLine.ChangeType(3), 0);
    EXPECT_EQ(shortLine.ChangeType(258), 1);  // the low byte counts
}

TEST(CEditVertex, CompletenessAndLength)
{
    CEditVertex v;
    EXPECT_FALSE(v.IsSketchComplete());
    v.StartSketch(2, nullptr, false, false);
    addPoints(v, {{0, 0}});
    EXPECT_FALSE(v.IsSketchComplete());
    addPoints(v, {{3, 4}, {3, 10}});
    EXPECT_TRUE(v.IsSketchComplete());
    EXPECT_DOUBLE_EQ(v.GetLastPartLength(), 11.0);
    v.StartNewPart();
    EXPECT_EQ(v.GetLastPartLength(), 0.0);

    CEditVertex rings;
    rings.StartSketch(3, nullptr, false, false);
    addPoints(rings, {{0, 0}, {10, 0}, {10, 10}});
    rings.StartNewPart();
    addPoints(rings, {{20, 0}, {30, 0}, {30, 10}});
    rings.Sketch.AddPart(3, false, false);  // a third part just started
    EXPECT_TRUE(rings.IsSketchComplete());
    rings.Sketch.Parts[1]->Vertices.pop_back();
    EXPECT_FALSE(rings.IsSketchComplete());
}

// Arcs become one vertex per whole degree between their ends; the records are
// used up, so a second build adds nothing.
TEST(CEditVertex, ArcsAreDensifiedByDegree)
{
    const double r = 10, d2r = 0.017453292519943295;
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        CEditVertex v;
        v.StartSketch(2, nullptr, true, false);
        const double a0 = direction ? 10.3 : 80.7, a1 = direction ? 80.7 : 10.3;
        CVovPolyline& part = *v.Sketch.Parts[0];
        part.AddVertex({r * std::cos(a0 * d2r), r * std::sin(a0 * d2r)}, 0.0);
        part.AddVertex({r * std::cos(a1 * d2r), r * std::sin(a1 * d2r)}, 71.0);
        part.Arcs.push_back({0, direction});
        part.ArcCircles.push_back({0, 0, r});
        v.Modified = 1;
        ASSERT_TRUE(v.GetGeometry());
        // Increasing: 11 .. 80; decreasing: 81 down to 12.
        ASSERT_EQ(part.Vertices.size(), 72u);
        const double first = direction ? 11 : 81, step = direction ? 1 : -1;
        for (size_t i = 1; i + 1 < part.Vertices.size(); ++i)
            EXPECT_NEAR(angleOf(part.Vertices[i]), first + step * double(i - 1), 1e-9) << i;
        EXPECT_NEAR(part.Values[1], 1.0, 1e-9);  // values run evenly between the ends
        EXPECT_TRUE(part.Arcs.empty());
        v.Modified = 1;
        v.GetGeometry();
        EXPECT_EQ(part.Vertices.size(), 72u);
    }
}

// Loading a feature keeps its system; points of another system are carried
// into it.
TEST(CEditVertex, LoadsFeaturesAndProjectsPoints)
{
    auto mercator = spatialReferenceFromCode(3857);
    auto wgs84 = spatialReferenceFromCode(4326);
    ASSERT_TRUE(mercator && wgs84);
    CEditVertex v;
    EXPECT_EQ(v.SetFeature(fromWkt("POLYGON ((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1))", mercator.get()).get()), 1);
    EXPECT_EQ(v.SketchActive, 1);
    EXPECT_EQ(v.CurrentPart, 1);
    EXPECT_EQ(v.GetSketchType(), 3);
    EXPECT_TRUE(kv::com::sameObject(v.SpatialReference.get(), mercator.get()));

    const WKSPoint p = v.ProjectPoint(makePoint(1, 0, wgs84.get()).get());
    EXPECT_NEAR(p.x, 111319.49, 0.01);
    EXPECT_NEAR(p.y, 0, 1e-6);
    const WKSPoint same = v.ProjectPoint(makePoint(5, 6, mercator.get()).get());
    EXPECT_EQ(same.x, 5);
    EXPECT_EQ(same.y, 6);

    v.AddPoint(makePoint(1.5, 1.9, mercator.get()).get(), 0.0);
    auto g = v.GetGeometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(wktOf(g.get()), "POLYGON ((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1.5 1.9, 1 1))");
    EXPECT_TRUE(kv::com::sameObject(g->spatialReference().get(), mercator.get()));

    EXPECT_EQ(v.SetFeature(nullptr), 0);
    EXPECT_EQ(v.SketchActive, 0);
    EXPECT_TRUE(v.Sketch.Parts.empty());
    EXPECT_FALSE(v.SpatialReference);
}

// An open line becomes a ring with all its vertices; a closed one drops only
// the vertex that repeats its first.
TEST(CEditVertex, OpenLineBecomesARingWithoutLosingAVertex)
{
    CEditVertex v;
    v.StartSketch(2, nullptr, false, false);
    addPoints(v, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(v.ChangeType(3), 1);
    EXPECT_EQ(v.Sketch.Parts[0]->Vertices.size(), 4u);
    v.Modified = 1;
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
}

// A point added to a feature with Z and M keeps both; an arc on a part whose
// vertices were set directly, without their values, still builds.
TEST(CEditVertex, KeepsZAndMOfAddedPointsAndValuesInStep)
{
    CEditVertex v;
    ASSERT_EQ(v.SetFeature(fromWkt("LINESTRING ZM (0 0 1 2, 1 1 3 4)").get()), 1);
    auto p = makePoint(2, 2);
    kv::com::query<IPointZ>(p)->setZ(5);
    kv::com::query<IPointZ>(p)->setM(6);
    EXPECT_EQ(v.AddPoint(p.get(), CEditVertex::kValueFromZ), 1);
    EXPECT_EQ(wktOf(v.GetGeometry().get()), "LINESTRING ZM (0 0 1 2, 1 1 3 4, 2 2 5 6)");

    v.StartSketch(2, nullptr, true, false);
    CVovPolyline& part = *v.Sketch.Parts[0];
    part.Vertices = {{10, 0}, {0, 10}};  // no values beside them
    part.Arcs.push_back({0, 1});
    part.ArcCircles.push_back({0, 0, 10});
    v.Modified = 1;
    ASSERT_TRUE(v.GetGeometry());
    EXPECT_EQ(part.Vertices.size(), 92u);  // 0 .. 89 degrees between the ends
    EXPECT_EQ(part.Values.size(), part.Vertices.size());
}
