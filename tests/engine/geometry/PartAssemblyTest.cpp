#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/PartAssembly.h"
#include "engine/geometry/WkbCodec.h"

using namespace kv::engine;

namespace {

// Assembles rings given as point lists (no closing vertex).
std::string assembleRings(const std::vector<std::vector<WKSPoint>>& rings)
{
    std::vector<LoosePart> parts;
    for (const auto& r : rings) parts.push_back({GeometryType::Polygon, r, nullptr, nullptr});
    GeometryBuffer b;
    assembleParts(parts, false, false, false, GeometryType::Polygon, b);
    return toWkt(b);
}

}  // namespace

// Rings nest into shells, holes and islands in holes, whatever their
// orientation and order; a hole touching its shell at a vertex still nests.
TEST(PartAssembly, RingsNestIntoPolygons)
{
    const std::vector<WKSPoint> big{{0, 0}, {0, 100}, {100, 100}, {100, 0}};  // clockwise
    const std::vector<WKSPoint> hole{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const std::vector<WKSPoint> island{{40, 40}, {60, 40}, {60, 60}};
    const std::vector<WKSPoint> touching{{0, 0}, {5, 2}, {2, 5}};
    const std::vector<WKSPoint> apart{{200, 0}, {210, 0}, {210, 10}};
    EXPECT_EQ(assembleRings({hole, big}), "POLYGON ((0 0, 0 100, 100 100, 100 0, 0 0), (10 10, 90 10, 90 90, 10 90, 10 10))");
    EXPECT_EQ(assembleRings({big, hole, island}),
              "MULTIPOLYGON (((0 0, 0 100, 100 100, 100 0, 0 0), (10 10, 90 10, 90 90, 10 90, 10 10)), "
              "((40 40, 60 40, 60 60, 40 40)))");
    EXPECT_EQ(assembleRings({big, touching}), "POLYGON ((0 0, 0 100, 100 100, 100 0, 0 0), (0 0, 5 2, 2 5, 0 0))");
    EXPECT_EQ(assembleRings({big, apart}),
              "MULTIPOLYGON (((0 0, 0 100, 100 100, 100 0, 0 0)), ((200 0, 210 0, 210 10, 200 0)))");
    EXPECT_EQ(assembleRings({}), "POLYGON EMPTY");
}

// Mixed parts give a collection; the paths of a geometry come back loose,
// rings without their closing vertex.
TEST(PartAssembly, MixedPartsAndLoosePaths)
{
    const std::vector<WKSPoint> pts{{1, 2}, {3, 4}};
    const std::vector<WKSPoint> line{{0, 0}, {5, 5}};
    const double z[] = {7, 8};
    std::vector<LoosePart> parts{{GeometryType::Point, pts, z, nullptr}, {GeometryType::LineString, line, nullptr, nullptr}};
    GeometryBuffer b;
    assembleParts(parts, true, false, false, GeometryType::Point, b);
    EXPECT_EQ(toWkt(b), "GEOMETRYCOLLECTION Z (POINT Z (1 2 7), POINT Z (3 4 8), LINESTRING Z (0 0 0, 5 5 0))");

    GeometryBuffer poly;
    ASSERT_TRUE(readWkt("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0), (0.2 0.1, 0.8 0.1, 0.8 0.7, 0.2 0.1)), ((5 5, 6 5, 6 6, 5 5)))", poly));
    const std::vector<LoosePath> paths = loosePaths(poly);
    ASSERT_EQ(paths.size(), 3u);
    for (const LoosePath& p : paths) {
        EXPECT_EQ(p.type, GeometryType::Polygon);
        EXPECT_EQ(p.end - p.begin, 3u);
    }
}
