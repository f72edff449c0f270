/*
 * Exercises geometry objects through their interfaces: relations, overlays, measures, transforms,
 * envelopes, conversion to and from OGR, and creation by class ID. Most tests build a shape from
 * WKT and query that object for the interface carrying the operation, so one object serves as
 * polygon, relation and operator alike. Expected values are small enough to work out by hand. Bad
 * arguments must surface as ComError, whereas an overlay with nothing in common gives a null
 * pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/GeometryClasses.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ClassRegistry.h"
#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

#include <ogr_geometry.h>

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// The returned ComPtr keeps the object alive. Tests that pass wkt(...).get() rely on the temporary
// lasting until the end of the full expression.
ComPtr<IGeometry> wkt(const char* text, ISpatialReference* sr = nullptr)
{
    return makeGeometryFactory()->createFromWkt(text, sr);
}

// A null result, as an empty overlay gives, counts as area 0. So does a shape that is neither a
// surface nor a multipolygon, so a result of the wrong kind shows up as a wrong area.
double areaOf(const ComPtr<IGeometry>& g)
{
    if (!g) return 0;
    if (auto s = g.query<ISurface>()) return s->area();
    if (auto m = g.query<IMultiPolygon>()) return m->area();
    return 0;
}

}  // namespace

TEST(Geometry, RelationsBetweenSquaresFollowDe9im)
{
    auto a = wkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))");
    auto inner = wkt("POLYGON ((2 2, 2 4, 4 4, 4 2, 2 2))");
    auto overlapping = wkt("POLYGON ((5 5, 5 15, 15 15, 15 5, 5 5))");
    auto touching = wkt("POLYGON ((10 0, 10 10, 20 10, 20 0, 10 0))");
    auto far = wkt("POINT (50 50)");
    auto line = wkt("LINESTRING (-5 5, 15 5)");
    auto rel = a.query<ISpatialRelation2>();
    ASSERT_TRUE(rel);

    struct Case {
        const char* name;
        // Not owned: the ComPtr variables above must outlive the table.
        IGeometry* other;
        bool intersects, contains, within, touches, overlaps, crosses, disjoint;
    } cases[] = {
        {"inner", inner.get(), true, true, false, false, false, false, false},
        {"overlapping", overlapping.get(), true, false, false, false, true, false, false},
        {"touching", touching.get(), true, false, false, true, false, false, false},
        {"far", far.get(), false, false, false, false, false, false, true},
        {"line", line.get(), true, false, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rel->intersects(c.other), c.intersects);
        EXPECT_EQ(rel->contains(c.other), c.contains);
        EXPECT_EQ(rel->within(c.other), c.within);
        EXPECT_EQ(rel->touches(c.other), c.touches);
        EXPECT_EQ(rel->overlaps(c.other), c.overlaps);
        EXPECT_EQ(rel->crosses(c.other), c.crosses);
        EXPECT_EQ(rel->disjoint(c.other), c.disjoint);
    }
    EXPECT_TRUE(inner.query<ISpatialRelation>()->within(a.get()));
    // The same ring begun at another vertex: equality goes by the points covered, not by vertex
    // order.
    EXPECT_TRUE(rel->equals(wkt("POLYGON ((10 10, 10 0, 0 0, 0 10, 10 10))").get()));
    // The patterns other parts of the program ask for.
    EXPECT_TRUE(rel->relate(inner.get(), "T**FF*FF*"));  // properly inside
    // The neighbour shares only the edge x = 10, so the interiors do not meet and the leading T
    // fails.
    EXPECT_FALSE(rel->relate(touching.get(), "T********"));
    EXPECT_TRUE(inner.query<ISpatialRelation2>()->relate(a.get(), "T*F**F***"));
    EXPECT_TRUE(rel->relate(touching.get(), "****1****"));
    // The rows are interior, boundary and exterior of a. The fifth character, 1, is the shared
    // edge that the pattern above asks for.
    EXPECT_EQ(rel->relateMatrix(touching.get()), "FF2F11212");
    EXPECT_THROW(rel->relate(inner.get(), "T**"), kv::com::ComError);
    EXPECT_THROW(rel->intersects(nullptr), kv::com::ComError);
}

TEST(Geometry, OverlaysGiveKnownAreas)
{
    auto a = wkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))");
    auto b = wkt("POLYGON ((5 5, 5 15, 15 15, 15 5, 5 5))");
    auto op = a.query<IGeometryOperator>();
    // The common part is the square from 5 to 10, area 25. The other areas follow: 100 + 100 - 25
    // = 175, 100 - 25 = 75 and 175 - 25 = 150.
    EXPECT_DOUBLE_EQ(areaOf(op->intersection(b.get())), 25);
    EXPECT_DOUBLE_EQ(areaOf(op->unionWith(b.get())), 175);
    EXPECT_DOUBLE_EQ(areaOf(op->difference(b.get())), 75);
    EXPECT_DOUBLE_EQ(areaOf(op->symmetricDifference(b.get())), 150);
    EXPECT_DOUBLE_EQ(areaOf(op->convexHull()), 100);
    // The nearest point of the square is its corner (10, 10), 3 across and 4 up from the point.
    EXPECT_DOUBLE_EQ(op->distance(wkt("POINT (13 14)").get()), 5);
    // No common part: none, not an error.
    EXPECT_FALSE(op->intersection(wkt("POINT (50 50)").get()));
    // Buffer of a unit-radius point approaches pi; negative buffers shrink.
    auto circle = wkt("POINT (0 0)").query<IGeometryOperator>()->bufferWithSegments(1.0, 64);
    // A polygon of 64 sides in all would have area 3.1365 and miss this tolerance; the 64 counts
    // the segments of a quarter circle.
    EXPECT_NEAR(areaOf(circle), M_PI, 0.002);
    // One unit goes from every side, leaving 8 by 8. At -6 the sides would have to give up 12 of
    // 10, and nothing remains.
    EXPECT_DOUBLE_EQ(areaOf(op->buffer(-1)), 64);
    EXPECT_FALSE(op->buffer(-6));
    auto simplified = wkt("LINESTRING (0 0, 1 0.01, 2 0, 3 0.01, 4 0)").query<IGeometryOperator>()->simplify(0.1);
    // The middle vertices stray by about 0.01, well under the tolerance of 0.1, so only the two
    // ends stay.
    EXPECT_EQ(simplified.query<ILineString>()->numPoints(), 2);
}

TEST(Geometry, MeasuresAndParts)
{
    auto poly = wkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))");
    auto p = poly.query<IPolygon>();
    EXPECT_DOUBLE_EQ(p->area(), 96);
    EXPECT_EQ(p->numInteriorRings(), 1);
    EXPECT_DOUBLE_EQ(p->exteriorRing()->length(), 40);
    EXPECT_TRUE(p->exteriorRing()->isClosed());
    auto c = p->centroid();
    ASSERT_TRUE(c);
    // Centroids weighted by area: the square's 100 * 5 less the hole's 4 * 3, over 96, is about
    // 5.083.
    EXPECT_NEAR(c->x(), (100 * 5 - 4 * 3) / 96.0, 1e-12);  // the hole pulls it away from (3, 3)
    EXPECT_TRUE(poly.query<ISpatialRelation>()->contains(p->pointOnSurface().get()));
    // Rings are numbered from 0, so with one hole 1 is already out of range.
    EXPECT_THROW(p->interiorRing(1), kv::com::ComError);

    auto line = wkt("LINESTRING Z (0 0 1, 3 4 2)").query<ILineString>();
    // Length is measured in the plane: the rise in z from 1 to 2 adds nothing to the 3-4-5
    // triangle.
    EXPECT_DOUBLE_EQ(line->length(), 5);
    EXPECT_DOUBLE_EQ(line->endPoint()->x(), 3);
    EXPECT_DOUBLE_EQ(line->endPoint().query<IPointZ>()->z(), 2);

    auto env = poly->envelope();
    EXPECT_DOUBLE_EQ(env->xMax(), 10);
    EXPECT_EQ(wkt("POLYGON EMPTY")->envelope()->isEmpty(), true);
    // Comparisons with NaN are false, so code using this extent must test for emptiness first and
    // not rely on range checks.
    EXPECT_TRUE(std::isnan(wkt("POLYGON EMPTY")->extent2D().minx));

    auto coll = wkt("MULTIPOINT ((1 2), (3 4))").query<IGeometryCollection>();
    EXPECT_EQ(coll->numGeometries(), 2);
    EXPECT_DOUBLE_EQ(coll->geometry(1).query<IPoint>()->y(), 4);
    coll->addGeometry(makePoint(5, 6).get());
    EXPECT_EQ(coll->numGeometries(), 3);
    // A multipoint takes points only; the polygon is refused.
    EXPECT_THROW(coll->addGeometry(poly.get()), kv::com::ComError);
}

TEST(Geometry, AffineTransformUsesDeviceTransformLayout)
{
    auto g = wkt("LINESTRING (1 0, 0 1)");
    GeometryXform t;  // rotate 90 degrees, then move by (10, 20)
    t.m11 = 0;
    t.m12 = 1;
    t.m21 = -1;
    t.m22 = 0;
    t.dx = 10;
    t.dy = 20;
    // x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y + dy. So (1, 0) goes to (0 + 10, 1 +
    // 20) and (0, 1) to (-1 + 10, 0 + 20). Swapping m12 and m21 would turn the line the other way.
    g->affineTransform(t);
    EXPECT_EQ(g.query<IWks>()->exportToWkt(), "LINESTRING (10 21, 9 20)");
}

TEST(Geometry, AffineTransformKeepsMillimetresFarFromTheOrigin)
{
    // A clockwise quarter turn about a centre near (1e6, 2e6), with the
    // offsets as a rotation about that centre gives them: the centre stays
    // and a point 10 units east of it goes 10 units south.
    const double cx = 1000000.37, cy = 2000000.81;
    GeometryXform t;
    t.m11 = 0;
    t.m12 = -1;
    t.m21 = 1;
    t.m22 = 0;
    // The offsets follow from keeping the centre in place: dx = cx - (m11 * cx + m21 * cy) and dy
    // = cy - (m12 * cx + m22 * cy).
    t.dx = cx - cy;
    t.dy = cy + cx;
    auto g = wkt("LINESTRING (1000000.37 2000000.81, 1000010.37 2000000.81)");
    g->affineTransform(t);
    auto line = g.query<ILineString>();
    ASSERT_TRUE(line);
    const WKSPoint centre = line->pointAt(0), moved = line->pointAt(1);
    // Offsets in the millions nearly cancel the coordinates here. Single precision has steps of
    // 0.25 near 3e6, so this tolerance holds only if the whole path stays in double.
    EXPECT_NEAR(centre.x, cx, 1e-6);
    EXPECT_NEAR(centre.y, cy, 1e-6);
    EXPECT_NEAR(moved.x, cx, 1e-6);
    EXPECT_NEAR(moved.y, cy - 10, 1e-6);
}

TEST(Envelope, BoundsUnionAndEmptiness)
{
    auto e = makeEnvelope();
    EXPECT_TRUE(e->isEmpty());
    e->unionWith(makeEnvelope(0, 0, 1, 1).get());
    // An empty envelope adds nothing to a union; its bounds must not leak into the result.
    e->unionWith(makeEnvelope().get());
    e->unionWith(makeEnvelope(-1, 2, 0, 3).get());
    EXPECT_EQ(e->xMin(), -1);
    EXPECT_EQ(e->yMax(), 3);
    EXPECT_TRUE(e->intersectsEnvelope(makeEnvelope(0.5, 0.5, 9, 9).get()));
    // The box from 5 to 6 lies clear of x from -1 to 1, and an intersection without common ground
    // leaves the envelope empty.
    e->intersectWith(makeEnvelope(5, 5, 6, 6).get());
    EXPECT_TRUE(e->isEmpty());
    // An envelope takes part in relations as its rectangle.
    auto box = makeEnvelope(0, 0, 10, 10);
    EXPECT_TRUE(box.query<ISpatialRelation>()->contains(makePoint(5, 5).get()));
    EXPECT_EQ(box.query<IWks>()->exportToWkt(), "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))");
}

TEST(OgrGeometry, ConvertsBothWays)
{
    OGRGeometry* raw = nullptr;
    const char* text = "MULTIPOLYGON Z (((0 0 1, 0 1 1, 1 1 1, 0 0 1)), ((5 5 2, 5 6 2, 6 6 2, 5 5 2)))";
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(text, nullptr, &raw), OGRERR_NONE);
    // createFromWkt hands over ownership, so raw is wrapped at once and may be reused for the arc
    // below.
    std::unique_ptr<OGRGeometry> ogr(raw);
    auto g = fromOgr(ogr.get());
    ASSERT_TRUE(g.query<IMultiPolygon>());
    EXPECT_EQ(g.query<IWks>()->exportToWkt(), text);
    auto back = toOgr(g.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Equals(ogr.get()));
    // Curves come in linearised.
    ASSERT_EQ(OGRGeometryFactory::createFromWkt("CIRCULARSTRING (0 0, 1 1, 2 0)", nullptr, &raw), OGRERR_NONE);
    std::unique_ptr<OGRGeometry> arc(raw);
    auto line = fromOgr(arc.get()).query<ILineString>();
    ASSERT_TRUE(line);
    // The arc is given by three points, so a larger count shows that it was split into chords and
    // not just copied.
    EXPECT_GT(line->numPoints(), 3);
}

TEST(GeometryClasses, CreatableByClassId)
{
    // The lookups below go through the class registry, so the classes are registered first.
    registerGeometryClasses();
    ComPtr<IClassFactory> factory;
    auto& registry = kv::com::ClassRegistry::instance();
    ASSERT_EQ(registry.getClassObject(clsid::Envelope, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IEnvelope> env;
    ASSERT_EQ(factory->CreateInstance(nullptr, IEnvelope::iid, env.putVoid()), S_OK);
    EXPECT_TRUE(env->isEmpty());
    EXPECT_TRUE(registry.isPersistable(clsid::Envelope));
    ASSERT_EQ(registry.getClassObject(clsid::GeographicTransform, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IGeographicTransform> t;
    ASSERT_EQ(factory->CreateInstance(nullptr, IGeographicTransform::iid, t.putVoid()), S_OK);
    EXPECT_EQ(t->parameterInfo()->numParameters(), 7);
}
