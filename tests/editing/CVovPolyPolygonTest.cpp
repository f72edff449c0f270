/*
 * Checks that a sketch reads geometries and well-known binary into parts, writes them back
 * unchanged, and keeps its type, vertex values and ownership right on the way. The helpers start
 * from WKT text: the codec parses it into a buffer, which becomes either a geometry for
 * ReadGeometry or bytes for ParseWkb. Coming back, WriteWkb produces bytes that the codec reads
 * and turns into text again, so the sketch is measured against the codec and not against itself.
 * The tests for damaged input patch bytes at fixed offsets, relying on a header of one byte-order
 * byte followed by a four-byte type code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/CVovPolyPolygon.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"

using namespace kv::engine;

namespace {

// Takes the bytes from the codec rather than from a sketch, so the tests of ParseWkb do not depend
// on WriteWkb being right.
std::vector<uint8_t> wkbOf(const std::string& wkt)
{
    GeometryBuffer b;
    EXPECT_TRUE(readWkt(wkt, b)) << wkt;
    std::vector<uint8_t> out;
    appendWkb(b, out);
    return out;
}

std::string wktOf(const CVovPolyPolygon& s)
{
    std::vector<uint8_t> bytes;
    s.WriteWkb(bytes);
    // GetWkbSize has to announce exactly what WriteWkb appends. Checking it here covers each
    // sketch that a test turns into text, empty ones included.
    EXPECT_EQ(static_cast<size_t>(s.GetWkbSize()), bytes.size());
    GeometryBuffer b;
    std::string error;
    EXPECT_TRUE(readWkb(bytes.data(), bytes.size(), b, &error)) << error;
    return toWkt(b);
}

uint32_t typeCode(const CVovPolyPolygon& s)
{
    std::vector<uint8_t> bytes;
    s.WriteWkb(bytes);
    uint32_t code = 0;
    // The code fills bytes 1 to 4, after the byte-order mark, and is copied in the host's own byte
    // order. A result shorter than 5 bytes leaves 0, which matches none of the expected codes.
    if (bytes.size() >= 5) std::memcpy(&code, bytes.data() + 1, 4);
    return code;
}

CVovPolyPolygon read(const std::string& wkt)
{
    CVovPolyPolygon s;
    auto g = makeGeometry([&] {
        GeometryBuffer b;
        readWkt(wkt, b);
        return b;
    }());
    EXPECT_TRUE(s.ReadGeometry(g.get())) << wkt;
    return s;
}

}  // namespace

// What a sketch reads it writes back as the same geometry: every flavour
// (M stays M, the fourth ordinate stays), holes, multi kinds and collections.
TEST(CVovPolyPolygon, WellKnownBinaryRoundTrips)
{
    // The type in memory and the code written may differ: the polygon with a hole is read as type
    // 6 with two parts, yet goes back as code 3 because both rings form one polygon. Z adds 1000
    // to the code, M adds 2000 and both add 3000, so LINESTRING ZM is 3002.
    struct Case {
        const char* wkt;
        int type;       // after reading
        size_t parts;   // after reading
        uint32_t code;  // type code written back
    } cases[] = {
        {"POINT (1 2)", 1, 1, 1},
        {"POINT Z (1 2 3)", 1, 1, 1001},
        {"LINESTRING M (0 0 1, 1 1 2, 2 0 3)", 2, 1, 2002},
        {"LINESTRING ZM (0 0 1 5, 1 1 2 6, 2 0 3 7)", 2, 1, 3002},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 2 2))", 6, 2, 3},
        {"POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 0 1))", 3, 1, 1003},
        {"MULTIPOINT ((1 2), (3 4), (5 6))", 4, 1, 4},
        {"MULTIPOINT M ((1 2 3), (3 4 5))", 4, 1, 2004},
        {"MULTILINESTRING ((0 0, 1 1), (5 5, 6 6))", 5, 2, 5},
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 2 2)), ((20 0, 30 0, 30 10, 20 0)))", 6, 3, 6},
        {"GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (0 0, 1 1))", 7, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkt);
        CVovPolyPolygon s = read(c.wkt);
        EXPECT_EQ(s.Type, c.type);
        EXPECT_EQ(s.Parts.size(), c.parts);
        EXPECT_EQ(typeCode(s), c.code);
        EXPECT_EQ(wktOf(s), c.wkt);
    }
}

// The value of an XYM vertex is its M, and of an XYZM vertex its Z, with M
// kept beside it.
TEST(CVovPolyPolygon, ValuesAndFlagsFollowTheFlavour)
{
    CVovPolyPolygon m = read("LINESTRING M (0 0 1, 1 1 2, 2 0 3)");
    ASSERT_EQ(m.Parts.size(), 1u);
    const CVovPolyline& line = *m.Parts[0];
    EXPECT_EQ(line.Vertices.size(), 3u);
    EXPECT_EQ(line.Values, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(line.HasValues && line.Measured && !line.HasFourth);
    EXPECT_TRUE(m.HasValues && m.Measured);

    CVovPolyPolygon zm = read("POINT ZM (1 2 3 4)");
    EXPECT_EQ(zm.Parts[0]->Values, std::vector<double>{3});
    EXPECT_EQ(zm.Parts[0]->Fourth, std::vector<double>{4});

    // A multipoint's points gather into one part and split again when written.
    CVovPolyPolygon mp = read("MULTIPOINT Z ((1 2 3), (4 5 6), (7 8 9))");
    ASSERT_EQ(mp.Parts.size(), 1u);
    EXPECT_EQ(mp.Parts[0]->Values, (std::vector<double>{3, 6, 9}));
    // One part of three points becomes three parts of one point. Type stays 4 throughout, which is
    // why the split sketch is still written as a single multipoint.
    EXPECT_TRUE(mp.SplitPointParts());
    EXPECT_EQ(mp.Parts.size(), 3u);
    EXPECT_EQ(mp.Type, 4);
    EXPECT_EQ(wktOf(mp), "MULTIPOINT Z ((1 2 3), (4 5 6), (7 8 9))");
    EXPECT_TRUE(mp.MergePointParts());
    EXPECT_EQ(mp.Parts.size(), 1u);
    CVovPolyPolygon line2 = read("LINESTRING (0 0, 1 1)");
    // Neither call applies to a line, and false reports that nothing was split or merged.
    EXPECT_FALSE(line2.SplitPointParts());
    EXPECT_FALSE(line2.MergePointParts());
}

// Without parts there is nothing to derive a type from, so Type alone decides both the answer of
// GetGeometryType and the kind of empty geometry written.
TEST(CVovPolyPolygon, EmptySketchWritesAnEmptyGeometryOfItsType)
{
    CVovPolyPolygon s;
    s.Type = 2;
    EXPECT_EQ(s.GetGeometryType(), 2);
    EXPECT_EQ(wktOf(s), "LINESTRING EMPTY");
    s.Type = 6;
    EXPECT_EQ(wktOf(s), "MULTIPOLYGON EMPTY");
}

// Vertices count as well as parts: one point part with three vertices is already a multipoint (4).
// Several parts of one kind give its multi type, and mixed kinds give 7 in either order.
TEST(CVovPolyPolygon, GeometryTypeFollowsTheParts)
{
    struct Case {
        std::vector<std::pair<int, int>> parts;  // type, vertex count
        int expected;
    } cases[] = {
        {{{1, 1}}, 1},
        {{{1, 3}}, 4},
        {{{1, 1}, {1, 1}}, 4},
        {{{2, 2}}, 2},
        {{{2, 2}, {2, 3}}, 5},
        {{{3, 3}, {3, 3}}, 6},
        {{{1, 1}, {2, 2}}, 7},
        {{{3, 3}, {2, 2}}, 7},
    };
    for (const Case& c : cases) {
        CVovPolyPolygon s;
        for (auto [type, n] : c.parts) {
            CVovPolyline* p = s.AddPart(type, false, false);
            // Points on a parabola are never collinear, so the three vertices (0, 0), (1, 1) and
            // (2, 4) form a ring with a real area.
            for (int i = 0; i < n; ++i) p->AddVertex({double(i), double(i * i)});
        }
        EXPECT_EQ(s.GetGeometryType(), c.expected);
    }
}

// Damaged input (cut short anywhere, counts larger than the bytes, a bad
// byte-order mark) is refused and adds nothing; big-endian input is read.
TEST(CVovPolyPolygon, RefusesDamagedWellKnownBinary)
{
    const std::vector<uint8_t> good = wkbOf("MULTIPOLYGON Z (((0 0 1, 10 0 1, 10 10 1, 0 0 1)), ((20 0 2, 30 0 2, 30 10 2, 20 0 2)))");
    // Tries each proper prefix, from no bytes at all to one byte short. The cuts therefore also
    // fall inside the second polygon, where the first has been read completely and still must not
    // stay in the sketch.
    for (size_t n = 0; n < good.size(); ++n) {
        CVovPolyPolygon s;
        std::string error;
        EXPECT_FALSE(s.ParseWkb(good.data(), n, &error)) << n;
        EXPECT_TRUE(s.Parts.empty()) << n;
    }
    std::vector<uint8_t> bigCount = wkbOf("LINESTRING (0 0, 1 1)");
    const uint32_t huge = 0x7FFFFFFF;
    // Offset 5 follows the byte-order mark and the type code. It holds the vertex count of a line
    // and, in manyRings below, the ring count of a polygon.
    std::memcpy(bigCount.data() + 5, &huge, 4);
    std::vector<uint8_t> badOrder = wkbOf("POINT (1 2)");
    // The standard knows 0 for big-endian and 1 for little-endian, so 2 is neither.
    badOrder[0] = 2;
    std::vector<uint8_t> manyRings = wkbOf("POLYGON ((0 0, 1 0, 1 1, 0 0))");
    std::memcpy(manyRings.data() + 5, &huge, 4);
    for (const auto* bytes : {&bigCount, &badOrder, &manyRings}) {
        CVovPolyPolygon s;
        std::string error;
        EXPECT_FALSE(s.ParseWkb(bytes->data(), bytes->size(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(s.Parts.empty());
    }
    // LINESTRING (1 2, 3 4) in big-endian order.
    std::vector<uint8_t> xdr{0, 0, 0, 0, 2, 0, 0, 0, 2};
    for (double d : {1.0, 2.0, 3.0, 4.0}) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        // Shifting from the highest byte down gives big-endian output on any host: 1.0 is
        // 0x3FF0000000000000, so 3F and F0 are pushed first.
        for (int i = 7; i >= 0; --i) xdr.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    CVovPolyPolygon s;
    ASSERT_TRUE(s.ParseWkb(xdr.data(), xdr.size()));
    ASSERT_EQ(s.Parts.size(), 1u);
    EXPECT_EQ(s.Parts[0]->Vertices[1].x, 3);
    EXPECT_EQ(s.Parts[0]->Vertices[1].y, 4);
}

TEST(CVovPolyPolygon, CopiesOwnTheirParts)
{
    CVovPolyPolygon a = read("LINESTRING Z (0 0 1, 1 1 2)");
    CVovPolyPolygon b = a;
    // Changing a vertex through the copy must leave the source at 0, which fails if both sketches
    // point to the same part.
    b.Parts[0]->Vertices[0].x = 99;
    EXPECT_EQ(a.Parts[0]->Vertices[0].x, 0);
    EXPECT_EQ(b.Parts[0]->Values, a.Parts[0]->Values);
    EXPECT_EQ(b.Type, a.Type);
}

// A multi geometry of a single member stays multi: a feature read into a
// sketch is written back with the kind its layer holds.
TEST(CVovPolyPolygon, SingleMemberMultiGeometriesStayMulti)
{
    for (const char* wkt : {"MULTIPOINT ((1 2))", "MULTILINESTRING Z ((0 0 1, 1 1 2))"}) {
        SCOPED_TRACE(wkt);
        EXPECT_EQ(wktOf(read(wkt)), wkt);
    }
}
