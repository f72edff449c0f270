/*
 * Checks the conversion between well-known text, GeometryBuffer and well-known binary, with sound
 * input and with damaged input. The helper wkbFromWkt makes the bytes that several tests start
 * from: they are decoded again, compared with expected header codes, or spoilt at one offset to
 * produce a single fault. readWkb reports a fault by returning false with an error text, while the
 * geometry factory in the last test throws a ComError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"

using namespace kv::engine;

namespace {

std::vector<uint8_t> wkbFromWkt(const std::string& wkt)
{
    GeometryBuffer b;
    // EXPECT, not ASSERT, because a fatal assertion returns without a value and so fits only void
    // functions. After a failed parse the helper still returns bytes.
    EXPECT_TRUE(readWkt(wkt, b)) << wkt;
    std::vector<uint8_t> out;
    appendWkb(b, out);
    return out;
}

}  // namespace

// WKT -> buffer -> WKB -> buffer -> WKT keeps the geometry, for every kind and flavour.
TEST(WkbCodec, RoundTripsEveryKindAndFlavour)
{
    // Written exactly as toWkt prints them, because the results are compared as strings: other
    // spacing would fail even with the right geometry.
    const char* cases[] = {
        "POINT (1 2)",
        "POINT Z (1 2 3)",
        "POINT M (1 2 4)",
        "POINT ZM (1 2 3 4)",
        "LINESTRING (0 0, 1 1, 2 0)",
        "LINESTRING ZM (0 0 1 2, 1 1 3 4)",
        "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 2 3, 3 3, 2 2))",
        "POLYGON Z ((0 0 1, 0 1 1, 1 1 1, 0 0 1))",
        "MULTIPOINT ((1 2), (3 4))",
        "MULTILINESTRING M ((0 0 1, 1 1 2), (5 5 3, 6 6 4))",
        "MULTIPOLYGON (((0 0, 0 1, 1 1, 0 0)), ((5 5, 5 6, 6 6, 5 5), (5.1 5.2, 5.1 5.3, 5.2 5.3, 5.1 5.2)))",
        "GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (0 0, 1 1), POLYGON ((0 0, 0 1, 1 1, 0 0)))",
        "POINT EMPTY",
        "LINESTRING EMPTY",
        "POLYGON EMPTY",
        "MULTIPOLYGON EMPTY",
        "GEOMETRYCOLLECTION EMPTY",
    };
    for (const char* wkt : cases) {
        SCOPED_TRACE(wkt);
        const auto wkb = wkbFromWkt(wkt);
        GeometryBuffer back;
        std::string error;
        size_t used = 0;
        ASSERT_TRUE(readWkb(wkb.data(), wkb.size(), back, &error, &used)) << error;
        // Nothing may be left over: the reader has to account for the whole input.
        EXPECT_EQ(used, wkb.size());
        EXPECT_EQ(toWkt(back), wkt);
        std::vector<uint8_t> again;
        appendWkb(back, again);
        EXPECT_EQ(again, wkb);
    }
}

TEST(WkbCodec, WritesIsoLittleEndianCodes)
{
    struct Case {
        const char* wkt;
        // ISO codes add 1000 for Z, 2000 for M and 3000 for both to the plain type: a polygon is
        // 3, so POLYGON ZM is 3003.
        uint32_t code;
    } cases[] = {{"POINT (1 2)", 1}, {"POINT Z (1 2 3)", 1001}, {"LINESTRING M (0 0 1, 1 1 2)", 2002}, {"POLYGON ZM ((0 0 0 0, 0 1 0 0, 1 1 0 0, 0 0 0 0))", 3003}, {"MULTIPOLYGON EMPTY", 6}};
    for (const auto& c : cases) {
        const auto wkb = wkbFromWkt(c.wkt);
        ASSERT_GE(wkb.size(), 5u);
        EXPECT_EQ(wkb[0], 1) << c.wkt;
        uint32_t code;
        // Byte 0 is the byte order and the type code follows in bytes 1 to 4. It is copied out
        // because offset 1 is not aligned for a uint32_t.
        std::memcpy(&code, wkb.data() + 1, 4);
        EXPECT_EQ(code, c.code) << c.wkt;
    }
}

TEST(WkbCodec, ReadsBigEndianAndEwkbFlags)
{
    // Big-endian POINT Z (1 2 3) written with the EWKB Z flag.
    std::vector<uint8_t> be = {0, 0x80, 0, 0, 1};
    // The header above is 0 for big-endian and then 0x80000001: the top bit is the Z flag and the
    // rest is type 1, a point.
    for (double d : {1.0, 2.0, 3.0}) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        // Puts the most significant byte first whatever the machine's own order: the shift runs
        // from 56 down to 0.
        for (int i = 7; i >= 0; --i) be.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    GeometryBuffer b;
    ASSERT_TRUE(readWkb(be.data(), be.size(), b));
    EXPECT_EQ(toWkt(b), "POINT Z (1 2 3)");
}

// Cut-short data and counts larger than the data are errors, never reads past the end
// or huge allocations.
TEST(WkbCodec, RejectsMalformedInput)
{
    const auto line = wkbFromWkt("LINESTRING (0 0, 1 1, 2 2)");
    const auto poly = wkbFromWkt("POLYGON ((0 0, 0 1, 1 1, 0 0))");
    const auto multi = wkbFromWkt("MULTIPOINT ((1 2), (3 4))");
    // Works on a copy, so line, poly and multi stay whole for the other cases. Offset 1 is the
    // type code and 5 the first count. In the polygon, 9 is the point count of the first ring; in
    // the multipoint, 9 is the first member's byte order and 10 its type.
    auto withU32 = [](std::vector<uint8_t> v, size_t at, uint32_t value) {
        std::memcpy(v.data() + at, &value, 4);
        return v;
    };
    struct Case {
        const char* what;
        // The huge counts must be held against the bytes present before memory is reserved:
        // 0x10000000 points of 16 bytes would ask for 4 GiB.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"byte order only", {1}},
        {"bad byte order", {7, 1, 0, 0, 0}},
        {"unknown type", withU32(line, 1, 9)},
        {"unknown flavour", withU32(line, 1, 4002)},
        {"point cut short", {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"line cut short", std::vector<uint8_t>(line.begin(), line.end() - 3)},
        {"huge point count", withU32(line, 5, 0xFFFFFFFFu)},
        {"huge ring count", withU32(poly, 5, 0x7FFFFFFFu)},
        {"huge ring point count", withU32(poly, 9, 0x10000000u)},
        {"huge member count", withU32(multi, 5, 0xFFFFFFF0u)},
        {"wrong member type", withU32(multi, 10, 2)},
        {"member cut short", std::vector<uint8_t>(multi.begin(), multi.end() - 1)},
    };
    for (const auto& c : cases) {
        GeometryBuffer b;
        std::string error;
        EXPECT_FALSE(readWkb(c.bytes.data(), c.bytes.size(), b, &error)) << c.what;
        // The buffer must be empty even where the data begins well, as in "member cut short",
        // whose first point is complete.
        EXPECT_TRUE(b.isEmpty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(WkbCodec, DeeplyNestedCollectionsAreRefused)
{
    std::vector<uint8_t> wkb;
    // Each pass writes nine bytes, namely byte order 1, type 7 for a collection and a member count
    // of 1, and so goes one level deeper.
    for (int i = 0; i < 200; ++i) {
        wkb.push_back(1);
        const uint32_t code = 7, one = 1;
        wkb.insert(wkb.end(), reinterpret_cast<const uint8_t*>(&code), reinterpret_cast<const uint8_t*>(&code) + 4);
        wkb.insert(wkb.end(), reinterpret_cast<const uint8_t*>(&one), reinterpret_cast<const uint8_t*>(&one) + 4);
    }
    GeometryBuffer b;
    EXPECT_FALSE(readWkb(wkb.data(), wkb.size(), b));
}

TEST(GeometryFactory, MakesObjectsOfTheRightKindAndReportsBadInput)
{
    auto f = makeGeometryFactory();
    const auto wkb = wkbFromWkt("MULTIPOINT ((1 2), (3 4))");
    auto g = f->createFromWkb(wkb.data(), wkb.size(), nullptr);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g.query<IMultiPoint>());
    EXPECT_FALSE(g.query<IPolygon>());
    // The object gives back the same bytes it was made from.
    EXPECT_EQ(g.query<IWks>()->exportToWkb(), wkb);

    auto poly = f->createFromWkt("POLYGON ((0 0, 0 2, 2 2, 2 0, 0 0))", nullptr);
    EXPECT_TRUE(poly.query<IPolygon>());
    EXPECT_EQ(poly->dimension(), 2);

    try {
        // A little-endian line string that announces 0xFFFFFFFF points and ends there.
        const uint8_t bad[] = {1, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        f->createFromWkb(bad, sizeof bad, nullptr);
        FAIL() << "no error";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_INVALIDARG);
        EXPECT_EQ(e.interfaceId(), IGeometryFactory::iid);
    }
    EXPECT_THROW(f->createFromWkt("POLYGON ((0 0, 1", nullptr), kv::com::ComError);
}
