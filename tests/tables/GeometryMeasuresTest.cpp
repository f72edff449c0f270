// The geometry entries of the field calculator: what a geometry measures and
// the numbers that replace the entries, in the C way under any locale.
#include <gtest/gtest.h>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/data/IFeature.h"
#include "tables/GeometryMeasures.h"
#include "tests/support/TestLocales.h"

using kv::tables::CollectGeometryMeasures;
using kv::tables::GeometryMeasures;
using kv::tables::ReplaceGeometryFunctions;

namespace {

kv::com::ComPtr<IGeometry> wkt(const std::string& text)
{
    return kv::engine::makeGeometryFactory()->createFromWkt(text, nullptr);
}

}  // namespace

TEST(GeometryMeasures, LinesPolygonsPointsAndCollections)
{
    // Four vertices: the middle is the mean of the second and third.
    GeometryMeasures m = CollectGeometryMeasures(wkt("LINESTRING (0 0, 2 0, 4 0, 4 3)").get());
    EXPECT_DOUBLE_EQ(m.x, 3);
    EXPECT_DOUBLE_EQ(m.y, 0);
    EXPECT_DOUBLE_EQ(m.length, 7);
    EXPECT_DOUBLE_EQ(m.startX, 0);
    EXPECT_DOUBLE_EQ(m.endX, 4);
    EXPECT_DOUBLE_EQ(m.endY, 3);
    // Five: the third vertex.
    m = CollectGeometryMeasures(wkt("LINESTRING (0 0, 1 0, 5 1, 6 0, 9 0)").get());
    EXPECT_DOUBLE_EQ(m.x, 5);
    EXPECT_DOUBLE_EQ(m.y, 1);

    // A polygon with a hole: area without the hole, perimeter of both rings.
    m = CollectGeometryMeasures(wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))").get());
    EXPECT_DOUBLE_EQ(m.area, 96);
    EXPECT_DOUBLE_EQ(m.length, 48);

    // Parts add up; the centroid is the last part's, the start the first's.
    m = CollectGeometryMeasures(
        wkt("MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((10 10, 13 10, 13 13, 10 13, 10 10)))").get());
    EXPECT_DOUBLE_EQ(m.area, 13);
    EXPECT_DOUBLE_EQ(m.x, 11.5);
    EXPECT_DOUBLE_EQ(m.y, 11.5);
    m = CollectGeometryMeasures(wkt("MULTILINESTRING ((1 2, 3 2), (5 5, 5 9))").get());
    EXPECT_DOUBLE_EQ(m.length, 6);
    EXPECT_DOUBLE_EQ(m.startX, 1);
    EXPECT_DOUBLE_EQ(m.startY, 2);
    EXPECT_DOUBLE_EQ(m.endY, 9);

    // A multipoint gives its first point; a 3D point its z.
    m = CollectGeometryMeasures(wkt("MULTIPOINT ((1 2), (3 4))").get());
    EXPECT_DOUBLE_EQ(m.x, 1);
    EXPECT_DOUBLE_EQ(m.y, 2);
    m = CollectGeometryMeasures(wkt("POINT Z (1 2 3)").get());
    EXPECT_DOUBLE_EQ(m.z, 3);
    // No geometry measures nothing.
    m = CollectGeometryMeasures(nullptr);
    EXPECT_EQ(m.area, 0);
}

TEST(GeometryMeasures, EntriesBecomeCNumbersForTheLayersKind)
{
    const kv::test::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active());
    GeometryMeasures m;
    m.x = -1.5;
    m.y = 2.25;
    m.area = 1523.25;
    m.length = 160;
    struct Case {
        const char* expression;
        int32_t kind;
        const char* expected;
    } cases[] = {
        {"AREA() * 2", kGeometryPolygon, "1523.250000 * 2"},
        {"AREA() + PERIMETER()", kGeometryPoint, "0.000000 + 0.000000"},
        {"LENGTH() - PERIMETER()", kGeometryPolygon, "160.000000 - 160.000000"},
        {"LENGTH()", kGeometryLine, "160.000000"},
        {"PERIMETER()", kGeometryLine, "0.000000"},
        // A negative number stands as one operand.
        {"2 - GETX() & CENTROIDY()", kGeometryPolygon, "2 - (-1.500000) & 2.250000"},
        // Only the exact upper-case texts are entries.
        {"area() + AREA()", kGeometryPolygon, "area() + 1523.250000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceGeometryFunctions(c.expression, c.kind, m), c.expected) << c.expression;
    // A small area keeps its digits instead of becoming 0, and a value keeps
    // the decimals past the sixth, so a division by it stays right.
    m.area = 1.25e-8;
    m.length = 1.6395231234;
    EXPECT_EQ(ReplaceGeometryFunctions("10 / AREA()", kGeometryPolygon, m), "10 / 0.0000000125");
    EXPECT_EQ(ReplaceGeometryFunctions("LENGTH()", kGeometryLine, m), "1.6395231234");
}
