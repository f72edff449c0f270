/*
 * Checks the decoders that turn well-known binary geometry into lists of points, with optional Z
 * or M values and ring sizes, and a helper that collects the points of a geometry. Most inputs are
 * written as WKT and encoded by the engine, while damaged ones are given as raw bytes. Failed
 * decoding must leave the output lists as they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/geometry/GeometryHelpers.h"
#include "common/geometry/WkbParts.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/SafeArray.h"

namespace {

// Goes from WKT through a geometry buffer to WKB bytes and wraps them as a byte array in a
// Variant, the form the decoders take.
kv::com::Variant wkbValue(const char* wkt)
{
    kv::engine::GeometryBuffer b;
    EXPECT_TRUE(kv::engine::readWkt(wkt, b));
    std::vector<uint8_t> bytes;
    kv::engine::appendWkb(b, bytes);
    return kv::com::Variant(kv::com::SafeArray::ofBytes(std::move(bytes)));
}

}  // namespace

TEST(WkbParts, MeasuredLineUsesItsStride)
{
    auto v = wkbValue("LINESTRING M (0 0 10, 1 1 11, 2 0 12)");
    WkbPointParts parts;
    WkbValueLists values;
    WkbRingSizes rings;
    EXPECT_EQ(WkbToPointPartsWithValues(parts, values, rings, v), 3);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].size(), 3u);
    // With three doubles per point the third point starts at double 6, where x is 2. A stride of
    // two would start at double 4 and read 1.
    EXPECT_EQ(parts[0][2].x, 2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], (std::vector<double>{10, 11, 12}));
    EXPECT_TRUE(rings.empty());
    EXPECT_TRUE(v.isEmpty());  // cleared
}

TEST(WkbParts, PolygonWithHoleByBothDecoders)
{
    const char* wkt = "POLYGON Z ((0 0 1, 0 10 2, 10 10 3, 10 0 4, 0 0 1), (2 2 5, 2 3 6, 3 3 7, 2 2 5))";
    auto v1 = wkbValue(wkt);
    WkbPointParts parts;
    EXPECT_TRUE(WkbToPointParts(parts, v1));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 5u);
    EXPECT_EQ(parts[1].size(), 4u);

    // A fresh value, so that the result does not depend on what the first decoder left in v1.
    auto v2 = wkbValue(wkt);
    WkbPointParts joined;
    WkbValueLists values;
    WkbRingSizes rings;
    EXPECT_EQ(WkbToPointPartsWithValues(joined, values, rings, v2), 2);
    // This decoder joins the rings of a polygon into one part, and rings keeps the sizes 5 and 4
    // needed to split it again.
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].size(), 9u);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].size(), 9u);
    // The outer ring fills indexes 0 to 4, so index 5 is the first point of the hole, with Z 5.
    EXPECT_EQ(values[0][5], 5);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0], (std::vector<int32_t>{5, 4}));
}

TEST(WkbParts, MultipolygonGivesOneEntryPerMemberAndAppends)
{
    auto v = wkbValue("MULTIPOLYGON Z (((0 0 1, 0 1 1, 1 1 1, 0 0 1)), ((5 5 2, 5 6 2, 6 6 2, 5 5 2)))");
    // One entry is there beforehand, so two members make three parts.
    WkbPointParts parts(1);  // the decoder only appends
    WkbValueLists values;
    WkbRingSizes rings;
    EXPECT_EQ(WkbToPointPartsWithValues(parts, values, rings, v), 2);
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(rings.size(), 2u);
}

TEST(WkbParts, BadOrMissingDataDecodesToNothing)
{
    kv::com::Variant none;
    WkbPointParts parts;
    EXPECT_FALSE(WkbToPointParts(parts, none));
    kv::com::Variant text("POINT (1 2)");
    EXPECT_FALSE(WkbToPointParts(parts, text));

    // A line claiming a billion points in 20 bytes.
    std::vector<uint8_t> bytes = {1, 2, 0, 0, 0, 0, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    kv::com::Variant cut(kv::com::SafeArray::ofBytes(bytes));
    WkbValueLists values;
    WkbRingSizes rings;
    // After 9 bytes of order, type and count only 11 remain, less than one 16-byte point, so the
    // claimed count must be checked against the data.
    EXPECT_EQ(WkbToPointPartsWithValues(parts, values, rings, cut), 0);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(NextWkbGeometry(bytes), 0u);
    // Skipping 5 bytes, the order and the type, makes the span start at the count; 16 is the size
    // of an x, y pair.
    EXPECT_EQ(SkipWkbPointRun(std::span<const uint8_t>(bytes).subspan(5), 16), 0u);

    const std::vector<uint8_t> point = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA};
    // Order 1, type 4 and two doubles 16 make 21, so the extra byte is not counted.
    EXPECT_EQ(NextWkbGeometry(point), 21u);
}

TEST(GeometryHelpers, CollectionPoints)
{
    std::vector<kv::com::ComPtr<IPoint>> points;
    EXPECT_EQ(AppendCollectionPoints(nullptr, points), 0);
    auto f = kv::engine::makeGeometryFactory();
    EXPECT_EQ(AppendCollectionPoints(f->createFromWkt("MULTIPOINT ((1 2), (3 4))", nullptr).get(), points), 1);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1]->x(), 3);
    // A single point is accepted but not appended: the list keeps its two entries.
    EXPECT_EQ(AppendCollectionPoints(f->createFromWkt("POINT (1 2)", nullptr).get(), points), 1);
    EXPECT_EQ(points.size(), 2u);
    auto mixed = f->createFromWkt("GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (0 0, 1 1))", nullptr);
    // A member that is not a point is an error.
    EXPECT_THROW(AppendCollectionPoints(mixed.get(), points), kv::com::ComError);
}
