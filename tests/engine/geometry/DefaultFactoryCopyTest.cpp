// A shape copied into GEOS's default factory (what the tools do with a shape
// GEOS snapped to a grid, whose own factory threads must not share) is the
// same shape: every kind, empty parts, holes, nested collections, heights
// and the SRID, vertex for vertex.
#include <gtest/gtest.h>

#include <geos_c.h>

#include "engine/geometry/GeosBridge.h"

using kv::engine::geos::context;
using kv::engine::geos::GeomPtr;

TEST(DefaultFactoryCopy, IsTheSameShapeOfEveryKind)
{
    const char* shapes[] = {
        "POINT (1.26 2.74)",
        "POINT EMPTY",
        "LINESTRING Z (0 0 1, 10.2 0 2, 10 10.7 3)",
        "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2), (6 6, 6 8, 8 8, 8 6, 6 6))",
        "POLYGON EMPTY",
        "MULTIPOINT ((0 0), (5.5 5.25))",
        "MULTILINESTRING ((0 0, 1 1), (2 2, 3.3 3.9, 4 2))",
        "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((10 10, 14 10, 14 14, 10 14, 10 10), (11 11, 11 12, 12 12, 12 11, 11 11)))",
        // One shape: a collection holding a collection.
        ("GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 3 3), POLYGON ((20 20, 24 20, 24 24, 20 20)), "
         "GEOMETRYCOLLECTION (POINT (7 7)))"),
        "GEOMETRYCOLLECTION EMPTY",
    };
    GEOSContextHandle_t h = context();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    for (const char* text : shapes) {
        GeomPtr read(GEOSWKTReader_read_r(h, reader, text));
        ASSERT_TRUE(read) << text;
        GEOSSetSRID_r(h, read.get(), 4326);
        // As the tools read a shape: snapped to a grid, into a factory of its own.
        GeomPtr snapped(GEOSGeom_setPrecision_r(h, read.get(), 0.5, 0));
        ASSERT_TRUE(snapped) << text;
        GeomPtr copy = kv::engine::geos::defaultFactoryCopy(snapped.get());
        ASSERT_TRUE(copy) << text;
        // The original goes first: the copy holds nothing of it.
        const int type = GEOSGeomTypeId_r(h, snapped.get());
        const int dimension = GEOSGeom_getCoordinateDimension_r(h, snapped.get());
        const int srid = GEOSGetSRID_r(h, snapped.get());
        GeomPtr reference(GEOSGeom_clone_r(h, snapped.get()));
        snapped.reset();
        EXPECT_EQ(GEOSGeomTypeId_r(h, copy.get()), type) << text;
        EXPECT_EQ(GEOSGeom_getCoordinateDimension_r(h, copy.get()), dimension) << text;
        EXPECT_EQ(GEOSGetSRID_r(h, copy.get()), srid) << text;
        EXPECT_EQ(GEOSEqualsExact_r(h, copy.get(), reference.get(), 0), 1) << text;
        EXPECT_EQ(GEOSGetNumGeometries_r(h, copy.get()), GEOSGetNumGeometries_r(h, reference.get())) << text;
        if (dimension == 3 && type == GEOS_LINESTRING) {
            // Heights are kept, not only the plan.
            const GEOSCoordSequence* mine = GEOSGeom_getCoordSeq_r(h, copy.get());
            const GEOSCoordSequence* theirs = GEOSGeom_getCoordSeq_r(h, reference.get());
            unsigned n = 0;
            ASSERT_TRUE(GEOSCoordSeq_getSize_r(h, theirs, &n));
            for (unsigned i = 0; i < n; ++i) {
                double z0 = 0, z1 = 0;
                ASSERT_TRUE(GEOSCoordSeq_getZ_r(h, mine, i, &z0) && GEOSCoordSeq_getZ_r(h, theirs, i, &z1));
                EXPECT_EQ(z0, z1) << text << ", vertex " << i;
            }
        }
    }
    EXPECT_FALSE(kv::engine::geos::defaultFactoryCopy(nullptr));
    GEOSWKTReader_destroy_r(h, reader);
}
