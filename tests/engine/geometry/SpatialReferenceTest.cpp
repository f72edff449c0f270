/*
 * Checks how coordinate systems are made from codes, .prj files and WKT, and how coordinates are
 * carried between them. Systems come from a code factory or a WKT factory and go as raw pointers
 * into transformers and geometries. A transformer converts an array of x, y pairs in place, so a
 * forward call followed by its inverse works on the same numbers. The last test shares two systems
 * among four threads, while each thread makes its own transformer in every round.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

TEST(SpatialReference, CodesGiveTheRightKind)
{
    auto f = makeSpatialReferenceCodeFactory();
    // The number asked for need not be the number reported: 124 yields WGS 84, which then gives
    // its code as 4326.
    auto wgs = f->createGeographicCoordinateSystem(124);
    ASSERT_TRUE(wgs);
    EXPECT_EQ(wgs->name(), "WGS 84");
    EXPECT_EQ(wgs->authority(), "EPSG");
    EXPECT_EQ(wgs->code(), 4326);
    auto utm = f->createProjectedCoordinateSystem(32631);
    ASSERT_TRUE(utm);
    // A query for an interface the object lacks gives an empty pointer, which is how these tests
    // tell the kinds of system apart.
    EXPECT_FALSE(utm.query<IGeographicCoordinateSystem>());
    EXPECT_DOUBLE_EQ(utm->linearUnit()->metersPerUnit(), 1.0);
    EXPECT_EQ(utm->projection()->name(), "Transverse_Mercator");
    EXPECT_EQ(utm->projection()->parameters()->numParameters(), 5);
    // Must hold although wgs was asked for as 124 and this base system came along with 32631.
    EXPECT_TRUE(utm->geographicCoordinateSystem()->isSame(wgs.get()));
    EXPECT_TRUE(f->createSpatialReference(102100));  // an ESRI code
    EXPECT_FALSE(f->createSpatialReference(999999));
    // 4326 is a known code but a geographic one, so asking for it as a projected system gives an
    // empty pointer, not a system of the wrong kind.
    EXPECT_FALSE(f->createProjectedCoordinateSystem(4326));
}

TEST(SpatialReference, ReadsPrjFilesOfTheSamples)
{
    auto f = makeSpatialReferenceCodeFactory();
    auto nc = f->createFromPrjFile(kv::test::samplePath("nc.prj")).query<IGeographicCoordinateSystem>();
    ASSERT_TRUE(nc);
    auto datum = nc->horizontalDatum();
    ASSERT_TRUE(datum);
    EXPECT_NEAR(datum->ellipsoid()->semiMajorAxis(), 6378206.4, 1e-6);
    EXPECT_NEAR(datum->ellipsoid()->inverseFlattening(), 294.9786982, 1e-6);
    EXPECT_NEAR(nc->angularUnit()->radiansPerUnit(), 0.017453292519943295, 1e-15);
    auto world = f->createFromPrjFile(kv::test::samplePath("world.prj"));
    ASSERT_TRUE(world);
    EXPECT_TRUE(world->isSame(f->createSpatialReference(4326).get()));
    EXPECT_FALSE(world->isSame(nc.get()));
    EXPECT_FALSE(f->createFromPrjFile(kv::test::sourceDir() + "/no-such.prj"));
}

TEST(SpatialReference, WktFactoryRejectsBadTextAndNeverOpensFiles)
{
    auto f = makeSpatialReferenceFactory();
    // The text "EPSG:32631" is accepted as well as WKT. The system made from it is written out as
    // WKT and read again, and must still be a projected one.
    EXPECT_TRUE(f->createFromWKT(f->createFromWKT("EPSG:32631")->wkt()).query<IProjectedCoordinateSystem>());
    const std::string path = kv::test::samplePath("nc.prj");
    // The third text is the path of a sample that the code factory reads in the test above, so an
    // error here shows that it was taken as text and not as a file name.
    for (const std::string& bad : {std::string("PROJCS[\"broken"), std::string(), path}) {
        try {
            f->createFromWKT(bad);
            // Reached only if nothing was thrown. Unlike FAIL, this does not leave the test, so
            // the remaining texts are still tried.
            ADD_FAILURE() << bad;
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.interfaceId(), ISpatialReferenceFactory::iid);
        }
    }
}

TEST(CoordinateTransformer, ProjectsBetweenGeographicAndUtm)
{
    auto codes = makeSpatialReferenceCodeFactory();
    auto t = makeCoordinateTransformer();
    t->setSource(codes->createSpatialReference(4326).get());
    t->setTarget(codes->createSpatialReference(32631).get());
    // Longitude comes first, then latitude. 3 degrees east is the central meridian of UTM zone 31,
    // hence the easting of 500000.
    double xy[] = {3, 45};
    ASSERT_EQ(t->transform(1, xy), 0);
    EXPECT_NEAR(xy[0], 500000.0, 0.01);  // cs2cs EPSG:4326 +to EPSG:32631
    EXPECT_NEAR(xy[1], 4982950.4002, 0.01);
    ASSERT_EQ(t->inverseTransform(1, xy), 0);
    EXPECT_NEAR(xy[0], 3, 1e-9);
    EXPECT_NEAR(xy[1], 45, 1e-9);
    // A point that cannot be projected leaves every value as it was.
    double bad[] = {3, 45, 1e300, 1e300};
    // The good point stands first on purpose: a transformer that stored results as it went would
    // leave 500000 in bad[0].
    EXPECT_NE(t->transform(2, bad), 0);
    EXPECT_EQ(bad[0], 3);
    // Without a target nothing is converted.
    auto none = makeCoordinateTransformer();
    none->setSource(codes->createSpatialReference(4326).get());
    EXPECT_NE(none->transform(1, xy), 0);
}

TEST(CoordinateTransformer, AppliesSevenParameterDatumShift)
{
    auto codes = makeSpatialReferenceCodeFactory();
    auto nad27 = codes->createFromPrjFile(kv::test::samplePath("nc.prj")).query<IGeographicCoordinateSystem>();
    auto wgs84 = codes->createGeographicCoordinateSystem(4326);
    auto shift = makeGeographicTransform();
    shift->setSourceGCS(nad27.get());
    shift->setTargetGCS(wgs84.get());
    const double arcsec = M_PI / 180 / 3600;
    // Three translations, three rotations and the scale, taken by position. The rotations are in
    // radians, so 0.2 arc seconds goes in as about 9.7e-7.
    const double values[7] = {-8, 160, 176, 0.2 * arcsec, 0.3 * arcsec, 0.4 * arcsec, 1.5};
    auto list = shift->parameterInfo();
    // The entries of the list belong to the transformation: values set on them take effect in
    // shift without handing the list back.
    for (int i = 0; i < 7; ++i) list->parameter(i)->setValue(values[i]);

    // Expected values from cs2cs with +towgs84 (position vector: rotations negated).
    auto t = makeCoordinateTransformer();
    t->setSource(nad27.get());
    t->setTarget(wgs84.get());
    t->addTransformation(shift.get());
    double xy[] = {-118.0, 34.0};
    ASSERT_EQ(t->transform(1, xy), 0);
    EXPECT_NEAR(xy[0], -118.001067415, 1e-8);
    EXPECT_NEAR(xy[1], 34.000032200, 1e-8);
    // The inverse has to undo the datum shift as well. Without that, x would stay about 0.00107
    // degrees off, far beyond the 1e-8 allowed.
    ASSERT_EQ(t->inverseTransform(1, xy), 0);
    EXPECT_NEAR(xy[0], -118.0, 1e-8);

    // Into a projected system on the target datum: the shift is used on the way.
    auto utm = makeCoordinateTransformer();
    utm->setSource(nad27.get());
    utm->setTarget(codes->createSpatialReference(32617).get());
    utm->addTransformation(shift.get());
    double p[] = {-79.0, 35.5};
    ASSERT_EQ(utm->transform(1, p), 0);
    // 79 degrees west lies east of the central meridian of zone 17, 81 degrees west, so the
    // easting is above 500000.
    EXPECT_NEAR(p[0], 681405.9391, 0.01);
    EXPECT_NEAR(p[1], 3930351.0310, 0.01);
}

TEST(Geometry, ProjectsIntoAnotherSystem)
{
    auto codes = makeSpatialReferenceCodeFactory();
    auto wgs = codes->createSpatialReference(4326);
    auto utm = codes->createSpatialReference(32631);
    auto pt = makePoint(3, 45, wgs.get());
    auto projected = pt->project(utm.get()).query<IPoint>();
    ASSERT_TRUE(projected);
    EXPECT_NEAR(projected->y(), 4982950.4002, 0.01);
    // The result refers to the very system object passed to project, not to an equal one.
    EXPECT_TRUE(kv::com::sameObject(projected->spatialReference(), utm));
    // The same system: a copy, not the same object.
    auto same = pt->project(wgs.get());
    EXPECT_FALSE(kv::com::sameObject(same, pt));
    // Relations between geometries in different systems compare in one system.
    auto box = makeEnvelope(499000, 4982000, 501000, 4984000, utm.get());
    // The box is in metres and the point in degrees. Compared as they stand, 3 is far outside
    // 499000 to 501000; in one system the point is near (500000, 4982950) and inside.
    EXPECT_TRUE(box.query<ISpatialRelation>()->contains(pt.get()));
    auto env = makeEnvelope(2, 44, 4, 46, wgs.get())->project(utm.get()).query<IEnvelope>();
    // One degree west of the central meridian is roughly 80 km at these latitudes, which puts the
    // left edge near 420000; the limit leaves some room.
    EXPECT_LT(env->xMin(), 430000);
    EXPECT_GT(env->yMax(), 5090000);
}

TEST(SpatialReference, OneSystemServesManyThreadsAtOnce)
{
    // A map's system is read by the interface, its background drawing and the
    // workers of tools at once: transformations made from it, its texts and
    // comparisons must neither crash nor give another thread's answer.
    auto f = makeSpatialReferenceCodeFactory();
    ComPtr<ISpatialReference> utm(f->createProjectedCoordinateSystem(32631).get());
    ComPtr<ISpatialReference> wgs(f->createGeographicCoordinateSystem(124).get());
    ASSERT_TRUE(utm && wgs);
    // Taken before any thread starts, so the threads compare with a text made while nothing else
    // used the system.
    const std::string wkt = utm->wkt();
    // The threads only count their mismatches here; the main thread checks the sum once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 40; ++round) {
                auto ct = makeCoordinateTransformer();
                ct->setSource(utm.get());
                ct->setTarget(wgs.get());
                // Easting 500000 and northing 0 is where the central meridian of the zone meets
                // the equator, so the answer is 3, 0.
                double xy[2] = {500000, 0};
                if (ct->transform(1, xy) != 0 || std::abs(xy[0] - 3) > 1e-9 || std::abs(xy[1]) > 1e-9) ++wrong;
                if (utm->wkt() != wkt || utm->isSame(wgs.get()) || !wgs->isSame(wgs.get())) ++wrong;
                if (readableWkt(utm.get()).empty()) ++wrong;
                // Reading the projection's parameters walks OGR's tree of the system.
                auto projection = utm.query<IProjectedCoordinateSystem>()->projection();
                if (!projection || projection->parameters()->numParameters() != 5) ++wrong;
            }
        });
    // The threads hold references to the locals above, so they must all have ended before wrong is
    // read and before the test returns.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}
