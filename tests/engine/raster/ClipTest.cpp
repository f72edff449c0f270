/*
 * Checks cutting a raster with a polygon given as WKT. Keeping the inside crops the result to the
 * shape; keeping the outside leaves the size as it was and fills the shape with the no-data value.
 * The tests cut the same 10 x 10 raster written by grid(), whose values follow from column and
 * row, so a crop shifted by one column or row shows in the numbers. Shapes that cut nothing must
 * be refused without leaving an output.
 */
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cfloat>

#include "tests/engine/raster/RasterFixtures.h"
#include "engine/raster/RasterOperations.h"
#include "tests/support/TestSupport.h"

using namespace kv::raster;
using kv::test::makeRaster;
using kv::test::RasterSpec;
using kv::test::readBand;

namespace {

// 10 x 10 cells of 10 m from (500000, 9000000) down to (500100, 8999900).
std::string grid(const std::string& dir)
{
    RasterSpec spec;
    spec.width = spec.height = 10;
    spec.type = GDT_Byte;
    return makeRaster(dir + "/in.tif", spec, [](int x, int y, int) { return 1 + x + y; });
}

// The square of cells 2..5 (columns) by 3..6 (rows), corners on cell edges.
const char* kSquare = "POLYGON((500020 8999970,500060 8999970,500060 8999930,500020 8999930,500020 8999970))";

}  // namespace

TEST(RasterClip, InsideCropsToTheShapeAndOutsideBlanksIt)
{
    const std::string dir = kv::test::scratchDir();
    const std::string input = grid(dir);

    // The empty third argument means that the shape is already in the raster's own coordinates.
    const OperationResult inside = ClipRaster(input, kSquare, {}, ClipSide::Inside, dir + "/clip.tif");
    ASSERT_TRUE(inside.ok) << inside.error;
    GDALDatasetUniquePtr clipped = kv::test::openRaster(inside.path);
    EXPECT_EQ(clipped->GetRasterXSize(), 4);
    EXPECT_EQ(clipped->GetRasterYSize(), 4);
    double gt[6];
    clipped->GetGeoTransform(gt);
    // Two columns and three rows are cut off: 500000 + 2 * 10 and 9000000 - 3 * 10.
    EXPECT_DOUBLE_EQ(gt[0], 500020);
    EXPECT_DOUBLE_EQ(gt[3], 8999970);
    EXPECT_EQ(readBand(inside.path, 1)[0], 1 + 2 + 3);

    const OperationResult outside = ClipRaster(input, kSquare, {}, ClipSide::Outside, dir + "/mask.tif");
    ASSERT_TRUE(outside.ok) << outside.error;
    const std::vector<double> masked = readBand(outside.path, 1);
    ASSERT_EQ(masked.size(), 100u);
    int has = 0;
    GDALDatasetUniquePtr ds = kv::test::openRaster(outside.path);
    const double fill = ds->GetRasterBand(1)->GetNoDataValue(&has);
    EXPECT_TRUE(has);
    EXPECT_EQ(masked[4 * 10 + 3], fill);     // inside the square
    EXPECT_EQ(masked[4 * 10 + 6], 1 + 6 + 4);  // just right of it
    EXPECT_EQ(masked[0], 1);
}

TEST(RasterClip, AShapeInAnotherSystemIsProjectedIntoTheRasters)
{
    const std::string dir = kv::test::scratchDir();
    const std::string input = grid(dir);
    // The same square in geographic coordinates.
    OGRSpatialReference utm, geographic;
    utm.importFromEPSG(31985);
    geographic.importFromEPSG(4674);
    // Both systems are set to x first, that is easting or longitude. By its own definition
    // EPSG:4674 puts latitude first, and the corners would come out swapped.
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRGeometry* square = nullptr;
    OGRGeometryFactory::createFromWkt(kSquare, nullptr, &square);
    std::unique_ptr<OGRCoordinateTransformation> toGeographic(OGRCreateCoordinateTransformation(&utm, &geographic));
    ASSERT_EQ(square->transform(toGeographic.get()), OGRERR_NONE);
    char* wkt = nullptr;
    square->exportToWkt(&wkt);
    char* srs = nullptr;
    geographic.exportToWkt(&srs);
    const OperationResult r = ClipRaster(input, wkt, srs, ClipSide::Inside, dir + "/clip.tif");
    // Released only after ClipRaster has used them, and ahead of the ASSERT, which leaves the test
    // when it fails.
    CPLFree(wkt);
    CPLFree(srs);
    OGRGeometryFactory::destroyGeometry(square);
    ASSERT_TRUE(r.ok) << r.error;
    GDALDatasetUniquePtr clipped = kv::test::openRaster(r.path);
    // Corners that went through degrees may come back slightly off the cell edges; that must not
    // add a row or a column.
    EXPECT_EQ(clipped->GetRasterXSize(), 4);
    EXPECT_EQ(clipped->GetRasterYSize(), 4);
}

TEST(RasterClip, RefusesShapesThatCutNothing)
{
    const std::string dir = kv::test::scratchDir();
    const std::string input = grid(dir);
    // One shape lies far from the raster, one has no area and one is not valid WKT.
    const char* far = "POLYGON((0 0,1 0,1 1,0 1,0 0))";
    const char* line = "LINESTRING(500020 8999970,500060 8999930)";
    for (const char* shape : {far, line, "POLYGON((broken"}) {
        SCOPED_TRACE(shape);
        const OperationResult r = ClipRaster(input, shape, {}, ClipSide::Inside, dir + "/out.tif");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(input), std::string::npos) << r.error;
    }
    EXPECT_EQ(kv::test::filesIn(dir), std::vector<std::string>{"in.tif"});
}
