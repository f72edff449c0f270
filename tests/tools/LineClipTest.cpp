#include <gtest/gtest.h>

#include <geos_c.h>
#include <ogr_geometry.h>

#include "engine/geometry/GeosBridge.h"
#include "tools/LineClip.h"

using namespace kv::tools;

namespace {

std::vector<uint8_t> wkbOf(const char* wkt, OGRwkbByteOrder order = wkbNDR)
{
    OGRGeometry* g = nullptr;
    OGRGeometryFactory::createFromWkt(wkt, nullptr, &g);
    EXPECT_TRUE(g) << wkt;
    std::vector<uint8_t> bytes(g ? g->WkbSize() : 0);
    if (g) g->exportToWkb(order, bytes.data(), wkbVariantIso);
    OGRGeometryFactory::destroyGeometry(g);
    return bytes;
}

FShape shapeOf(const char* wkt)
{
    FShape s;
    const auto bytes = wkbOf(wkt);
    EXPECT_TRUE(ReadWkbIntoFShape(bytes.data(), bytes.size(), s)) << wkt;
    return s;
}

// The whole clip of one line: crossings, then the inside pieces; no output
// when nothing is inside.
bool clip(const char* polygon, const char* line, kv::engine::GeometryBuffer& out)
{
    const FShape p = shapeOf(polygon);
    FShape a = shapeOf(line);
    if (InsertBoundaryCrossings(p, a)) {
        FShape b;
        ExtractInsideParts(a, p, b);
        return FShapeToLineBuffer(b, out);
    }
    if (a.points.empty() || !PointInFShape(a.points[0].x, a.points[0].y, p)) return false;
    return FShapeToLineBuffer(a, out);
}

GEOSGeometry* fromWkt(const char* wkt)
{
    GEOSWKTReader* r = GEOSWKTReader_create_r(kv::engine::geos::context());
    GEOSGeometry* g = GEOSWKTReader_read_r(kv::engine::geos::context(), r, wkt);
    GEOSWKTReader_destroy_r(kv::engine::geos::context(), r);
    return g;
}

const char* kClipSquare = "POLYGON ((0 0,10 0,10 10,0 10,0 0))";
// A square with a notch from the top down to y = 2 between x = 4 and 6.
const char* kNotched = "POLYGON ((0 0,10 0,10 10,6 10,6 2,4 2,4 10,0 10,0 0))";

}  // namespace

TEST(LineClip, PiecesInsideMatchGeos)
{
    struct Case {
        const char* name;
        const char* polygon;
        const char* line;
        int parts;  // 0: nothing written
    } cases[] = {
        {"inside", kClipSquare, "LINESTRING (1 1,9 9)", 1},
        {"outside, envelope meeting", kClipSquare, "LINESTRING (-1 5,-1 11,5 11)", 0},
        {"outside", kClipSquare, "LINESTRING (20 20,30 30)", 0},
        {"enters and leaves", kClipSquare, "LINESTRING (-5 5,15 5)", 1},
        // Full precision: nothing is rounded on the way (the Hausdorff bound below).
        {"enters and leaves, fine coordinates", kClipSquare, "LINESTRING (-5 5.123456789,15 5.987654321)", 1},
        {"starts inside, leaves", kClipSquare, "LINESTRING (5 5,15 5)", 1},
        {"enters and leaves twice", kNotched, "LINESTRING (-1 5,11 5)", 2},
        {"bends in and out", kClipSquare, "LINESTRING (-5 2,5 2,5 20)", 1},
        {"multi-part, first ends outside", kClipSquare, "MULTILINESTRING ((1 1,20 1),(-5 5,15 5))", 2},
    };
    for (const Case& c : cases) {
        kv::engine::GeometryBuffer ours;
        const bool written = clip(c.polygon, c.line, ours);
        ASSERT_EQ(written, c.parts > 0) << c.name;
        if (!written) continue;
        EXPECT_EQ(ours.partCount(), static_cast<size_t>(c.parts)) << c.name;
        EXPECT_EQ(ours.type, c.parts == 1 ? kv::engine::GeometryType::LineString
                                          : kv::engine::GeometryType::MultiLineString)
            << c.name;
        auto h = kv::engine::geos::context();
        kv::engine::geos::GeomPtr mine = kv::engine::geos::toGeos(ours);
        GEOSGeometry* poly = fromWkt(c.polygon);
        GEOSGeometry* line = fromWkt(c.line);
        GEOSGeometry* theirs = GEOSIntersection_r(h, line, poly);
        double hausdorff = -1, lengthOurs = 0, lengthTheirs = 0;
        GEOSHausdorffDistance_r(h, mine.get(), theirs, &hausdorff);
        GEOSLength_r(h, mine.get(), &lengthOurs);
        GEOSLength_r(h, theirs, &lengthTheirs);
        EXPECT_LT(hausdorff, 1e-9) << c.name;
        EXPECT_NEAR(lengthOurs, lengthTheirs, 1e-9) << c.name;
        for (GEOSGeometry* g : {poly, line, theirs}) GEOSGeom_destroy_r(h, g);
    }
}

TEST(LineClip, CrossingsAreOrderedAlongTheSegmentAndCountedOnce)
{
    // The right edge comes first in the ring; along the segment x = 0 comes first.
    FShape a = shapeOf("LINESTRING (-1 5,11 5)");
    ASSERT_TRUE(InsertBoundaryCrossings(shapeOf(kClipSquare), a));
    ASSERT_EQ(a.points.size(), 4u);
    ASSERT_EQ(a.partSizes, std::vector<int32_t>{4});
    EXPECT_EQ(a.points[1].x, 0);
    EXPECT_EQ(a.points[2].x, 10);
    EXPECT_EQ(a.points[1].flag, 1);
    EXPECT_EQ(a.points[3].flag, 0);

    // Through the corner (0, 0): on two edges, one crossing.
    FShape corner = shapeOf("LINESTRING (-5 -5,5 5)");
    ASSERT_TRUE(InsertBoundaryCrossings(shapeOf(kClipSquare), corner));
    ASSERT_EQ(corner.points.size(), 3u);
    EXPECT_EQ(corner.points[1].x, 0);
    EXPECT_EQ(corner.points[1].y, 0);

    // Two crossings within 1e-8 of each other on one segment count once:
    // a sliver ring whose two edges cross the segment 1e-9 apart.
    FShape sliver = shapeOf("POLYGON ((3 -1,3.000000001 -1,3.000000001 1,3 1,3 -1))");
    FShape near = shapeOf("LINESTRING (0 0,10 0)");
    ASSERT_TRUE(InsertBoundaryCrossings(sliver, near));
    EXPECT_EQ(near.points.size(), 3u);

    // Collinear with a clip edge, overlapping it: no crossing with that edge.
    FShape along = shapeOf("LINESTRING (2 0,8 0)");
    EXPECT_FALSE(InsertBoundaryCrossings(shapeOf(kClipSquare), along));
    EXPECT_EQ(along.points.size(), 2u);

    // No clip polygon at all: nothing crosses and nothing is inside.
    FShape empty;
    FShape line = shapeOf("LINESTRING (1 1,9 9)");
    EXPECT_FALSE(InsertBoundaryCrossings(empty, line));
    EXPECT_FALSE(PointInFShape(1, 1, empty));
}

TEST(LineClip, WellKnownBinaryIsReadWithinItsBytes)
{
    // Either byte order, Z dropped, points give nothing.
    for (OGRwkbByteOrder order : {wkbNDR, wkbXDR}) {
        FShape s;
        const auto bytes = wkbOf("MULTILINESTRING Z ((1 2 3,4 5 6),(7 8 9,10 11 12,13 14 15))", order);
        ASSERT_TRUE(ReadWkbIntoFShape(bytes.data(), bytes.size(), s));
        EXPECT_EQ(s.partSizes, (std::vector<int32_t>{2, 3}));
        ASSERT_EQ(s.points.size(), 5u);
        EXPECT_EQ(s.points[4].x, 13);
        EXPECT_EQ(s.points[4].y, 14);
    }
    FShape ring = shapeOf("POLYGON ((0 0,1 0,1 1,0 0),(0.2 0.1,0.3 0.1,0.3 0.2,0.2 0.1))");
    EXPECT_EQ(ring.partSizes, (std::vector<int32_t>{4, 4}));
    EXPECT_TRUE(shapeOf("POINT (1 1)").points.empty());

    // Cut short, or claiming more points than it holds: refused, the shape as it was.
    FShape kept = shapeOf("LINESTRING (0 0,1 1)");
    const auto bytes = wkbOf("LINESTRING (0 0,1 1,2 2)");
    for (size_t cut : {size_t(0), size_t(3), size_t(8), bytes.size() - 1}) {
        FShape s = kept;
        EXPECT_FALSE(ReadWkbIntoFShape(bytes.data(), cut, s)) << cut;
        EXPECT_EQ(s.points.size(), 2u);
        EXPECT_EQ(s.partSizes.size(), 1u);
    }
    std::vector<uint8_t> lying = bytes;
    lying[5] = 0xFF;
    lying[6] = 0xFF;
    FShape s;
    EXPECT_FALSE(ReadWkbIntoFShape(lying.data(), lying.size(), s));
    // Collections nested deeper than any real shape.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {1, 7, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_FALSE(ReadWkbIntoFShape(deep.data(), deep.size(), s));
}
