// Lengths and areas of map coordinates: on the ellipsoid for geographic
// systems, in the plane times the unit for projected ones, in map units
// without a system.
#include <gtest/gtest.h>

#include <vector>

#include "engine/geometry/MapMeasure.h"
#include "engine/geometry/SpatialReferences.h"

using namespace kv::engine;

TEST(MapMeasure, GeographicSystemsMeasureOnTheEllipsoid)
{
    const MapMeasure wgs84(spatialReferenceFromCode(4326).get());
    EXPECT_TRUE(wgs84.metric());
    EXPECT_TRUE(wgs84.geodesic());
    // One degree along the equator, and Berlin to Paris (longitude first).
    EXPECT_NEAR(wgs84.distance({0, 0}, {1, 0}), 111319.491, 0.01);
    EXPECT_NEAR(wgs84.distance({13, 52}, {2.35, 48.85}), 832932.527, 0.01);
    // A one-degree cell at the equator, the ring given either way round and
    // with or without its closing point.
    const double cell = 12308463893.975;
    std::vector<WKSPoint> ring{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_NEAR(wgs84.ringArea(ring.data(), ring.size()), cell, cell * 1e-4);
    ring = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_NEAR(wgs84.ringArea(ring.data(), ring.size()), cell, cell * 1e-4);
    EXPECT_NEAR(wgs84.pathLength(ring.data(), ring.size()), 4 * 110800.0, 4 * 600.0);
}

TEST(MapMeasure, ProjectedSystemsMeasureInThePlaneInMetres)
{
    struct Case {
        int code;
        double metersPerUnit;
    } cases[] = {{32631, 1.0}, {2227, 0.3048006096012192}};  // UTM 31N in metres; California zone 3 in US feet
    for (const Case& c : cases) {
        const MapMeasure measure(spatialReferenceFromCode(c.code).get());
        EXPECT_TRUE(measure.metric()) << c.code;
        EXPECT_FALSE(measure.geodesic()) << c.code;
        EXPECT_NEAR(measure.distance({500000, 0}, {500300, 400}), 500 * c.metersPerUnit, 1e-6) << c.code;
        const std::vector<WKSPoint> square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        EXPECT_NEAR(measure.ringArea(square.data(), square.size()), 1e6 * c.metersPerUnit * c.metersPerUnit, 1e-3)
            << c.code;
        EXPECT_NEAR(measure.pathLength(square.data(), square.size()), 4000 * c.metersPerUnit, 1e-6) << c.code;
    }
}

TEST(MapMeasure, WithoutASystemMapUnitsAreMeasured)
{
    const MapMeasure plain(nullptr);
    EXPECT_FALSE(plain.metric());
    EXPECT_DOUBLE_EQ(plain.distance({0, 0}, {3, 4}), 5);
    const std::vector<WKSPoint> triangle{{0, 0}, {4, 0}, {0, 3}};
    EXPECT_DOUBLE_EQ(plain.ringArea(triangle.data(), triangle.size()), 6);
    EXPECT_DOUBLE_EQ(plain.ringArea(triangle.data(), 2), 0) << "two points enclose nothing";
}
