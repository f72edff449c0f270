// Shape buffers to WKB and back, checked through OGR's reading of the WKB.
#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "filegdb/api/ShapeBuffer.h"

using namespace kv::filegdb;

namespace {

// The append calls return the object itself, so a shape or WKB can be spelled out as one chain in
// the order of its layout. Numbers are copied as they lie in memory, so they match the
// little-endian byte order mark 1 used below when the machine is little-endian too.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& i32(int32_t v)
    {
        // The old size is the offset of the new value. The data pointer is taken after resize,
        // which may move the buffer, and memcpy copes with unaligned places: the first f64 after
        // an i32 lands at offset 4.
        const size_t at = b.size();
        b.resize(at + 4);
        std::memcpy(b.data() + at, &v, 4);
        return *this;
    }
    Bytes& f64(double v)
    {
        const size_t at = b.size();
        b.resize(at + 8);
        std::memcpy(b.data() + at, &v, 8);
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
};

// A part-based shape: type, parts (starts), optional part types, xy points, optional z and m.
std::vector<uint8_t> partShape(int32_t type, std::vector<int32_t> starts, std::vector<std::pair<double, double>> xy,
                               std::vector<int32_t> partTypes = {}, std::vector<double> z = {})
{
    Bytes s;
    // The box is left as four zeros, so the conversions checked with these shapes cannot lean on
    // it. It fills bytes 4 to 35.
    s.i32(type).f64(0).f64(0).f64(0).f64(0);
    // The part count lands at offset 36 and the point count at 40, with the part starts from 44.
    // The tests of bad counts patch these very offsets.
    s.i32(static_cast<int32_t>(starts.size())).i32(static_cast<int32_t>(xy.size()));
    for (int32_t st : starts) s.i32(st);
    for (int32_t t : partTypes) s.i32(t);
    for (auto [x, y] : xy) s.f64(x).f64(y);
    // Without z values the z block is left out whole, so the caller must choose a type that
    // agrees: 3 and 5 are built without z here, 32 with it. The z range is written as two zeros,
    // like the box.
    if (!z.empty()) {
        s.f64(0).f64(0);
        for (double v : z) s.f64(v);
    }
    return s.b;
}

std::string wkt(const std::vector<uint8_t>& wkb)
{
    OGRGeometry* g = nullptr;
    // Unreadable WKB gives a marker text instead of a crash, so the comparison in the test fails
    // with something legible.
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size(), wkbVariantIso) != OGRERR_NONE)
        return "(unreadable)";
    char* text = nullptr;
    g->exportToWkt(&text, wkbVariantIso);
    // The exported text belongs to the caller and is copied before CPLFree releases it.
    std::string out = text;
    CPLFree(text);
    OGRGeometryFactory::destroyGeometry(g);
    return out;
}

std::vector<uint8_t> fromWkt(const char* text)
{
    OGRGeometry* g = nullptr;
    OGRGeometryFactory::createFromWkt(text, nullptr, &g);
    // The parsed geometry is used directly, so the text must be valid WKT. WkbSize gives the exact
    // length that exportToWkb then fills.
    std::vector<uint8_t> out(g->WkbSize());
    g->exportToWkb(wkbNDR, out.data(), wkbVariantIso);
    OGRGeometryFactory::destroyGeometry(g);
    return out;
}

std::string toWkt(const std::vector<uint8_t>& shape)
{
    std::vector<uint8_t> wkb;
    // A refusal by the converter and WKB that OGR cannot read give different marker texts, which
    // tells the two failures apart in a test's output.
    if (!shapeBufferToWkb(shape.data(), shape.size(), wkb)) return "(refused)";
    return wkt(wkb);
}

// Runs up, right, down and back, which is clockwise, the direction of an outer ring. The first
// point is repeated at the end, so the ring counts five points and a second part starts at 5.
const std::vector<std::pair<double, double>> kSquareCw{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// Runs counter-clockwise, which marks it as a hole, and lies inside the square above.
const std::vector<std::pair<double, double>> kHoleCcw{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};

}  // namespace

TEST(ShapeBuffer, PointZmBecomesIsoPoint3001)
{
    Bytes s;
    s.i32(11).f64(1.5).f64(2.5).f64(3.5).f64(4.5);
    std::vector<uint8_t> wkb;
    ASSERT_TRUE(shapeBufferToWkb(s.b.data(), s.b.size(), wkb));
    // One byte for the order mark, four for the type and four doubles of eight bytes make 37.
    ASSERT_EQ(wkb.size(), 5u + 32u);
    uint32_t type;
    // The type follows the order mark at offset 1, which is not aligned for a uint32_t, hence the
    // copy. ISO WKB adds 3000 to the base type for Z and M together, so a point, type 1, becomes
    // 3001.
    std::memcpy(&type, wkb.data() + 1, 4);
    EXPECT_EQ(type, 3001u);
    EXPECT_EQ(wkt(wkb), "POINT ZM (1.5 2.5 3.5 4.5)");
}

TEST(ShapeBuffer, ShapesBecomeTheirWkb)
{
    // Parts become geometries by their starts and kinds: starts 0, 2, 4 over six points give three
    // lines of two points. A fan of five points gives 5 - 2 = 3 triangles that share the first
    // point, and a strip of four gives two that share an edge. A list of seven points gives 7 / 3
    // = 2 triangles and leaves out the last point. The inner ring that follows a strip has no
    // outer ring to join, so it comes out as a polygon of its own, closed by repeating its first
    // point.
    struct Case {
        const char* what;
        std::vector<uint8_t> shape;
        const char* wkt;
    } cases[] = {
        {"one-part polyline", partShape(3, {0}, {{0, 0}, {1, 1}, {2, 0}}), "LINESTRING (0 0,1 1,2 0)"},
        {"three-part polyline", partShape(3, {0, 2, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}),
         "MULTILINESTRING ((0 0,1 1),(2 2,3 3),(4 4,5 5))"},
        {"outer ring and hole", partShape(5, {0, 5}, [] {
             auto v = kSquareCw;
             v.insert(v.end(), kHoleCcw.begin(), kHoleCcw.end());
             return v;
         }()),
         "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"two outer rings become two polygons", partShape(5, {0, 5, 10}, [] {
             auto v = kSquareCw;
             // The second square spans x from 20 to 30. The hole is appended after both squares,
             // yet must end up in the first polygon because it lies inside that one, so the order
             // of parts alone cannot decide it.
             for (auto [x, y] : kSquareCw) v.push_back({x + 20, y});
             v.insert(v.end(), kHoleCcw.begin(), kHoleCcw.end());
             return v;
         }()),
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)),((20 0,20 10,30 10,30 0,20 0)))"},
        {"open rings of several parts are closed",
         partShape(5, {0, 4}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}}),
         "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"triangle fan of 5 points",
         partShape(32, {0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}}, {PatchTriangleFan}, {0, 0, 0, 0, 0}),
         "MULTIPOLYGON Z (((0 0 0,1 0 0,1 1 0,0 0 0)),((0 0 0,1 1 0,0 1 0,0 0 0)),((0 0 0,0 1 0,-1 1 0,0 0 0)))"},
        {"ring, strip, inner ring", partShape(32, {0, 4, 8}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {5, 6},
                                                               {6, 6}, {9, 9}, {9, 8}, {8, 8}},
                                              {PatchOuterRing, PatchTriangleStrip, PatchInnerRing},
                                              std::vector<double>(11, 2)),
         "MULTIPOLYGON Z (((0 0 2,0 1 2,1 1 2,0 0 2)),((5 5 2,6 5 2,5 6 2,5 5 2)),((6 5 2,5 6 2,6 6 2,6 5 2)),"
         "((9 9 2,9 8 2,8 8 2,9 9 2)))"},
        {"triangles drop a remainder",
         partShape(32, {0}, {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}, {9, 9}}, {PatchTriangles},
                   std::vector<double>(7, 1)),
         "MULTIPOLYGON Z (((0 0 1,1 0 1,0 1 1,0 0 1)),((5 5 1,6 5 1,5 6 1,5 5 1)))"},
    };
    for (const auto& c : cases) EXPECT_EQ(toWkt(c.shape), c.wkt) << c.what;
}

TEST(ShapeBuffer, BadCountsAndLengthsAreRefused)
{
    // The layout to patch: type at 0, part count at 36, point count at 40, starts at 44 and 48,
    // points from 52 to the end at 116. Start 4 is refused because four points have indices 0 to
    // 3, and a count of 5 would need 132 bytes.
    const auto good = partShape(3, {0, 2}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    auto with = [&](size_t at, int32_t v) {
        // The change is made to a copy, so the cases do not add up and the good shape stays good
        // for the check at the end.
        auto s = good;
        std::memcpy(s.data() + at, &v, 4);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> shape;
    } cases[] = {
        {"negative part count", with(36, -1)},
        {"negative point count", with(40, -1)},
        {"point count past the end", with(40, 5)},
        {"huge part count", with(36, 0x7fffffff)},
        {"part start past the points", with(48, 4)},
        {"part starts not rising", with(48, 0)},
        {"negative part start", with(44, -3)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"unknown type", with(0, 77)},
        {"point cut short", Bytes{}.i32(1).f64(1).b},
        {"Z point without its z", Bytes{}.i32(9).f64(1).f64(2).b},
        {"multipoint count past the end", Bytes{}.i32(8).f64(0).f64(0).f64(0).f64(0).i32(2).f64(1).f64(1).b},
        {"null shape", Bytes{}.i32(0).b},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so that an empty result proves the converter cleared it and did not
        // just leave it alone.
        std::vector<uint8_t> wkb{1, 2, 3};
        EXPECT_FALSE(shapeBufferToWkb(c.shape.data(), c.shape.size(), wkb)) << c.what;
        EXPECT_TRUE(wkb.empty()) << c.what;
        // The extent must refuse the same input as the conversion. The null shape belongs here as
        // well: it is well formed but has no box to give.
        ShapeExtent e;
        EXPECT_FALSE(shapeBufferExtent(c.shape.data(), c.shape.size(), e)) << c.what;
    }
    // The unpatched shape converts, so the refusals above come from the patches and not from the
    // shape they start from.
    EXPECT_EQ(toWkt(good), "MULTILINESTRING ((0 0,1 1),(2 2,3 3))");
}

TEST(ShapeBuffer, WkbRoundTripsThroughShapesOfTheTablesKind)
{
    struct Case {
        const char* in;
        // What the table holds decides the result, not what the WKB brings: a missing z is written
        // as 0, and z or m values the table has no place for are dropped.
        bool z, m;
        const char* out;
    } cases[] = {
        {"POINT (1 2)", false, false, "POINT (1 2)"},
        {"POINT ZM (1 2 3 4)", true, true, "POINT ZM (1 2 3 4)"},
        {"POINT ZM (1 2 3 4)", false, false, "POINT (1 2)"},
        {"POINT M (1 2 4)", false, true, "POINT M (1 2 4)"},
        {"LINESTRING (0 0,1 1)", true, false, "LINESTRING Z (0 0 0,1 1 0)"},
        {"LINESTRING Z (0 0 5,1 1 6)", false, false, "LINESTRING (0 0,1 1)"},
        {"MULTILINESTRING ((0 0,1 1),(2 2,3 3))", false, false, "MULTILINESTRING ((0 0,1 1),(2 2,3 3))"},
        {"MULTIPOINT ((1 2),(3 4))", false, false, "MULTIPOINT ((1 2),(3 4))"},
        {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))", false, false,
         "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0)),((20 0,20 10,30 10,30 0,20 0)))", false, false,
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0)),((20 0,20 10,30 10,30 0,20 0)))"},
        {"GEOMETRYCOLLECTION (POINT (1 2),POINT (3 4))", false, false, "MULTIPOINT ((1 2),(3 4))"},
        {"GEOMETRYCOLLECTION (LINESTRING (0 0,1 1),MULTILINESTRING ((2 2,3 3)))", false, false,
         "MULTILINESTRING ((0 0,1 1),(2 2,3 3))"},
        {"TIN Z (((0 0 1,0 1 1,1 0 1,0 0 1)),((5 5 2,5 6 2,6 5 2,5 5 2)))", true, false,
         "MULTIPOLYGON Z (((0 0 1,0 1 1,1 0 1,0 0 1)),((5 5 2,5 6 2,6 5 2,5 5 2)))"},
        {"POLYHEDRALSURFACE Z (((0 0 1,0 1 1,1 0 1,0 0 1)))", true, false, "POLYGON Z ((0 0 1,0 1 1,1 0 1,0 0 1))"},
    };
    for (const auto& c : cases) {
        const auto wkb = fromWkt(c.in);
        std::vector<uint8_t> shape;
        // Success returns the number of bytes written, which must agree with the size of the
        // buffer; failure is -1, so zero or less ends the test before the shape is read.
        const int used = wkbToShapeBuffer(wkb.data(), wkb.size(), shape, c.z, c.m);
        ASSERT_GT(used, 0) << c.in;
        EXPECT_EQ(size_t(used), shape.size()) << c.in;
        EXPECT_EQ(toWkt(shape), c.out) << c.in;
    }
    // Z range and box of a written line.
    const auto wkb = fromWkt("LINESTRING Z (0 5 7,3 -1 2)");
    std::vector<uint8_t> shape;
    ASSERT_GT(wkbToShapeBuffer(wkb.data(), wkb.size(), shape, true, false), 0);
    double box[4], zr[2];
    std::memcpy(box, shape.data() + 4, 32);
    // The z range comes after the 44 byte header, one part start of 4 bytes and two points of 16
    // bytes, at offset 80.
    std::memcpy(zr, shape.data() + 44 + 4 + 32, 16);
    // The box is stored as x min, y min, x max, y max. The line from (0, 5) to (3, -1) has its
    // lowest y in the second point, so copying the end points in order would not give this box.
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], -1);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(box[3], 5);
    EXPECT_EQ(zr[0], 2);
    EXPECT_EQ(zr[1], 7);
}

TEST(ShapeBuffer, MalformedWkbIsRefused)
{
    const auto line = fromWkt("LINESTRING (0 0,1 1)");
    auto count = [&](uint32_t n) {
        auto w = line;
        // The point count of a line string sits at offset 5, after the order mark and the type.
        // The two points need 32 bytes after it; a count of 3 would need 48, and the largest count
        // would overflow 32 bits once multiplied by 16.
        std::memcpy(w.data() + 5, &n, 4);
        return w;
    };
    std::vector<uint8_t> bigEndian = line;
    // The first byte is the order mark; 0 announces big-endian, though the rest of the bytes stay
    // as they were.
    bigEndian[0] = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> wkb;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(line.begin(), line.end() - 1)},
        {"count past the end", count(3)},
        {"huge count", count(0xffffffffu)},
        {"big-endian", bigEndian},
        {"unknown type", Bytes{}.u8(1).i32(99).i32(0).b},
        {"circular string", Bytes{}.u8(1).i32(8).i32(0).b},
        {"mixed collection", fromWkt("GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1))")},
        {"multipoint of lines", Bytes{}.u8(1).i32(4).i32(1).u8(1).i32(2).i32(0).b},
        {"triangle surface of lines", Bytes{}.u8(1).i32(16).i32(1).u8(1).i32(2).i32(0).b},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> shape;
        // The collection of a point and a line is refused because one shape holds one kind, while
        // collections of one kind are taken in the round trip test.
        EXPECT_EQ(wkbToShapeBuffer(c.wkb.data(), c.wkb.size(), shape, false, false), -1) << c.what;
    }
    // Nesting deeper than any reader follows.
    Bytes deep;
    // One level is nine bytes: order mark, type 7 for a collection and a count of 1. A reader that
    // recursed without a limit would go down a hundred levels here.
    for (int i = 0; i < 100; ++i) deep.u8(1).i32(7).i32(1);
    std::vector<uint8_t> shape;
    EXPECT_EQ(wkbToShapeBuffer(deep.b.data(), deep.b.size(), shape, false, false), -1);
    // A return of 0 means the geometry could not be skipped; for a good one it is the number of
    // bytes it takes up, here the whole line.
    EXPECT_EQ(skipWkbGeometry(deep.b.data(), deep.b.size(), 0), 0u);
    EXPECT_EQ(skipWkbGeometry(line.data(), line.size(), 0), line.size());
    // No WKB is the null shape.
    EXPECT_EQ(wkbToShapeBuffer(nullptr, 0, shape, true, true), 4);
    // The null shape is just the type 0 in four bytes, whether or not the table has z and m.
    EXPECT_EQ(shape, std::vector<uint8_t>(4, 0));
}

TEST(ShapeBuffer, TrianglesGatherIntoFansStripsAndLists)
{
    struct Case {
        const char* in;
        // Expected part types in order. Triangles that share their first point make a fan, one
        // that begins with the last two points of the triangle before it makes a strip, and
        // unconnected ones stay a list. Two triangles then need 4, 4 or 6 points.
        std::vector<int32_t> types;
        int32_t points;
    } cases[] = {
        {"MULTIPOLYGON Z (((0 0 0,1 0 0,1 1 0,0 0 0)),((0 0 0,1 1 0,0 1 0,0 0 0)))", {PatchTriangleFan}, 4},
        {"MULTIPOLYGON Z (((0 0 0,1 0 0,0 1 0,0 0 0)),((1 0 0,0 1 0,1 1 0,1 0 0)))", {PatchTriangleStrip}, 4},
        {"MULTIPOLYGON Z (((0 0 0,1 0 0,0 1 0,0 0 0)),((5 5 0,6 5 0,5 6 0,5 5 0)))", {PatchTriangles}, 6},
        {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))", {PatchOuterRing, PatchInnerRing}, 10},
        {"TIN Z (((0 0 0,1 0 0,1 1 0,0 0 0)),((0 0 0,1 1 0,0 1 0,0 0 0)))", {PatchTriangleFan}, 4},
    };
    for (const auto& c : cases) {
        const auto wkb = fromWkt(c.in);
        std::vector<uint8_t> shape;
        const int used = wkbPolygonToShapeBuffer(wkb.data(), wkb.size(), shape);
        ASSERT_GT(used, 0) << c.in;
        const int32_t parts = static_cast<int32_t>(c.types.size());
        // The fixed 60 bytes are the 44 byte header and the 16 byte z range. A part takes a start
        // and a type of 4 bytes each, a point 16 bytes of xy and 8 of z. A fan of four points is
        // 60 + 8 + 96 = 164 bytes. The polygon without z has the same size per point.
        EXPECT_EQ(used, 60 + 8 * parts + 24 * c.points) << c.in;
        int32_t got[3];
        std::memcpy(got, shape.data() + 36, 8);
        EXPECT_EQ(got[0], parts) << c.in;
        EXPECT_EQ(got[1], c.points) << c.in;
        for (int32_t i = 0; i < parts; ++i) {
            // The part types lie directly after the part starts, which is why the offset depends
            // on the number of parts.
            std::memcpy(got, shape.data() + 44 + 4 * parts + 4 * i, 4);
            EXPECT_EQ(got[0], c.types[size_t(i)]) << c.in;
        }
        // What is written reads back.
        EXPECT_NE(toWkt(shape), "(refused)") << c.in;
    }
    const auto line = fromWkt("LINESTRING (0 0,1 1)");
    std::vector<uint8_t> shape;
    // A line has no surface to write as patches, so it is refused with -1.
    EXPECT_EQ(wkbPolygonToShapeBuffer(line.data(), line.size(), shape), -1);
}

TEST(ShapeBuffer, RingsAreWrittenInTheFormatsOrientation)
{
    // Outer rings go in clockwise and holes counter-clockwise, whatever way
    // the caller's rings run: reading tells outer rings from holes by that.
    struct Case {
        // A ring that runs the wrong way is reversed as a whole and so keeps its first point: 0 0,
        // 10 0, 10 10, 0 10 becomes 0 0, 0 10, 10 10, 10 0. Its z values travel with their points.
        // An empty polygon adds no part.
        const char* in;
        const char* out;
    } cases[] = {
        {"MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2)),((20 0,30 0,30 10,20 10,20 0),"
         "(22 2,22 4,24 4,24 2,22 2)))",
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)),((20 0,20 10,30 10,30 0,20 0),"
         "(22 2,24 2,24 4,22 4,22 2)))"},
        {"MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 10,20 0)))",
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0)),((20 0,20 10,30 10,30 0,20 0)))"},
        {"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))",
         "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1))", "POLYGON Z ((0 0 1,0 10 4,10 10 3,10 0 2,0 0 1))"},
        {"MULTIPOLYGON (EMPTY,((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 10,20 0)))",
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0)),((20 0,20 10,30 10,30 0,20 0)))"},
    };
    for (const auto& c : cases) {
        const auto wkb = fromWkt(c.in);
        std::vector<uint8_t> shape;
        // The table's z flag is taken from the text of the case, so the z values survive and can
        // be compared after the reversal.
        const bool z = std::string(c.in).find(" Z ") != std::string::npos;
        ASSERT_GT(wkbToShapeBuffer(wkb.data(), wkb.size(), shape, z, false), 0) << c.in;
        EXPECT_EQ(toWkt(shape), c.out) << c.in;
    }
}
