/*
 * Checks the operations that combine or convert raster bands: NDVI, stacking, difference and
 * colour table to RGB. The tests write small rasters from a function of column, row and band, run
 * an operation on their paths and compare single cells with values worked out by hand. A cell is
 * found at row * width + column, the width being 8 unless the spec sets another. The last test
 * stops and fails seven runs over a larger raster, filter, pan-sharpening and clipping among them,
 * and looks at what remains in the folder.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>

#include "tests/engine/raster/RasterFixtures.h"
#include "engine/raster/RasterOperations.h"
#include "tests/support/TestSupport.h"

using namespace kv::raster;
using kv::test::makeRaster;
using kv::test::RasterSpec;
using kv::test::readBand;

TEST(RasterBandMath, NdviRefusesMissingOrEqualBands)
{
    struct Case {
        int bands, red, infrared;
        bool refused;
    };
    // Bands count from 1, so 0 is missing and band 4 of 3 is too high. The two must differ, but
    // their order is free: red 2 with infrared 1 is accepted for two bands.
    const Case cases[] = {
        {4, 3, 4, false}, {3, 3, 4, true}, {4, 0, 4, true}, {4, 3, 0, true},
        {4, 5, 1, true},  {4, 2, 2, true}, {2, 2, 1, false}, {1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands, red " << c.red << ", infrared " << c.infrared);
        const std::string problem = NdviBandProblem(c.bands, c.red, c.infrared);
        EXPECT_EQ(!problem.empty(), c.refused);
        if (c.refused) {
            EXPECT_EQ(problem, "Invalid red band or infrared band, please check Settings.");
        }
    }

    // The operation itself refuses too, naming the file, and writes nothing.
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.bands = 3;
    const std::string three = makeRaster(dir + "/three.tif", spec, [](int, int, int b) { return b; });
    // Infrared is the first argument and red the second, each a path with a band number. Band 4 of
    // a three-band file is what makes this call fail.
    const OperationResult r = Ndvi({three, 4}, {three, 3}, dir + "/ndvi.tif");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(three), std::string::npos) << r.error;
    EXPECT_EQ(kv::test::filesIn(dir), std::vector<std::string>{"three.tif"});
}

TEST(RasterBandMath, NdviOfOneRasterAndOfTwo)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.bands = 4;
    spec.hasNoData = true;
    spec.noData = 0;
    // red = band 3, infrared = band 4
    const std::string scene = makeRaster(dir + "/scene.tif", spec, [](int x, int y, int b) {
        if (x == 0 && y == 0) return 0.0;  // no-data
        return b == 3 ? 10.0 + x : b == 4 ? 30.0 + y : 1.0;
    });
    const OperationResult one = Ndvi({scene, 4}, {scene, 3}, dir + "/one.tif");
    ASSERT_TRUE(one.ok) << one.error;
    const std::vector<double> v = readBand(one.path, 1);
    // Index 2 * 8 + 5 is column 5, row 2: red is 10 + 5 = 15 and infrared 30 + 2 = 32, so the
    // result is 17 / 47, about 0.362.
    EXPECT_NEAR(v[2 * 8 + 5], (32.0 - 15.0) / (32.0 + 15.0), 1e-6);
    // Cell (0, 0) is no-data in both bands; the result marks it with -FLT_MAX, far outside the
    // range of -1 to 1 that NDVI has here.
    EXPECT_EQ(v[0], -FLT_MAX);

    RasterSpec single;
    const std::string red = makeRaster(dir + "/red.tif", single, [](int, int, int) { return 20.0; });
    const std::string ir = makeRaster(dir + "/ir.tif", single, [](int, int, int) { return 60.0; });
    const OperationResult two = Ndvi({ir, 1}, {red, 1}, dir + "/two.tif");
    ASSERT_TRUE(two.ok) << two.error;
    EXPECT_NEAR(readBand(two.path, 1)[9], 0.5, 1e-6);
}

TEST(RasterBandMath, StackPutsEveryBandInOrderOnTheFirstGrid)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec a;
    a.bands = 2;
    a.type = GDT_Byte;
    RasterSpec b = a;
    b.bands = 1;
    b.type = GDT_Int16;
    // b covers the same ground with cells twice as large.
    b.width = b.height = 4;
    // Four cells of 20 m span the same 80 m as eight cells of 10 m. The row step is negative
    // because rows run south.
    b.transform[1] = 20;
    b.transform[5] = -20;
    const std::string first = makeRaster(dir + "/a.tif", a, [](int x, int, int band) { return band * 10 + x; });
    const std::string second = makeRaster(dir + "/b.tif", b, [](int x, int y, int) { return -(x * 4 + y); });
    const OperationResult r = StackBands({first, second}, Resampling::Nearest, dir + "/stack.tif");
    ASSERT_TRUE(r.ok) << r.error;
    GDALDatasetUniquePtr ds = kv::test::openRaster(r.path);
    ASSERT_EQ(ds->GetRasterCount(), 3);
    EXPECT_EQ(ds->GetRasterXSize(), 8);
    EXPECT_EQ(ds->GetRasterBand(1)->GetRasterDataType(), GDT_Int16);  // holds both kinds of values
    // Output band 2 is band 2 of the first file: 2 * 10 + 3 = 23 at column 3. The single band of
    // the second file follows as band 3.
    EXPECT_EQ(readBand(r.path, 2)[3], 23);
    // Cell (5, 2) of the first grid lies in cell (2, 1) of the second.
    EXPECT_EQ(readBand(r.path, 3)[2 * 8 + 5], -(2 * 4 + 1));
}

TEST(RasterBandMath, DifferenceNeedsAsManyBandsAndSubtractsCellByCell)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec two;
    two.bands = 2;
    RasterSpec one;
    const std::string a = makeRaster(dir + "/a.tif", two, [](int x, int y, int b) { return x * y + b; });
    const std::string b = makeRaster(dir + "/b.tif", two, [](int x, int, int b) { return x + 0.5 * b; });
    const std::string c = makeRaster(dir + "/c.tif", one, [](int, int, int) { return 1; });
    const OperationResult r = RasterDifference(a, b, dir + "/diff.tif");
    ASSERT_TRUE(r.ok) << r.error;
    // At column 4, row 3 of band 2 the first raster holds 4 * 3 + 2 = 14 and the second 4 + 1 = 5,
    // so first minus second gives 9.
    EXPECT_DOUBLE_EQ(readBand(r.path, 2)[3 * 8 + 4], (12 + 2) - (4 + 1));

    const OperationResult refused = RasterDifference(a, c, dir + "/bad.tif");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find(c), std::string::npos) << refused.error;
}

TEST(RasterBandMath, ColormapTurnsIndexesIntoTheirColours)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.type = GDT_Byte;
    const std::string path = makeRaster(dir + "/palette.tif", spec, [](int x, int, int) { return x % 3; });
    {
        // The table is attached in update mode, and the dataset must close at the end of this
        // block so that the operation, which is given only the path, finds the table on disk.
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
        GDALColorTable table;
        const GDALColorEntry colours[] = {{255, 0, 0, 255}, {0, 128, 0, 255}, {10, 20, 30, 255}};
        for (int i = 0; i < 3; ++i) table.SetColorEntry(i, &colours[i]);
        ds->GetRasterBand(1)->SetColorTable(&table);
    }
    const OperationResult r = ColormapToRgb(path, dir + "/rgb.tif");
    ASSERT_TRUE(r.ok) << r.error;
    // Cells 2 and 5 hold index 2, the colour 10, 20, 30; cell 1 holds index 1, whose green is 128.
    EXPECT_EQ(readBand(r.path, 1)[2], 10);
    EXPECT_EQ(readBand(r.path, 2)[1], 128);
    EXPECT_EQ(readBand(r.path, 3)[5], 30);

    RasterSpec plain;
    const std::string noTable = makeRaster(dir + "/plain.tif", plain, [](int, int, int) { return 1; });
    const OperationResult refused = ColormapToRgb(noTable, dir + "/no.tif");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find(noTable), std::string::npos);
}

// Every operation, stopped half-way or failing, leaves the output path as it
// was and nothing else behind.
TEST(RasterOperations, ACancelledOrFailedRunLeavesNoFileBehind)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.width = 1500;
    spec.height = 2000;  // several strips
    spec.bands = 4;
    const std::string four = makeRaster(dir + "/four.tif", spec, [](int x, int y, int b) { return x + y + b; });
    RasterSpec panSpec = spec;
    panSpec.bands = 1;
    const std::string pan = makeRaster(dir + "/pan.tif", panSpec, [](int x, int, int) { return x; });
    // With cells of 10 m this covers the first 1000 columns and rows of the raster, so both clip
    // sides have real work to do.
    const std::string square = "POLYGON((500000 9000000,510000 9000000,510000 8990000,500000 8990000,500000 9000000))";
    const std::string out = dir + "/out.tif";
    std::ofstream(out) << "reserved";

    using Run = std::function<OperationResult(const std::string& input, const Progress&)>;
    const std::vector<std::pair<const char*, Run>> runs = {
        {"filter", [&](auto& in, auto& p) { return ConvolveRaster(in, 0, out, p); }},
        {"pan-sharpen", [&](auto& in, auto& p) { return PanSharpen(in, pan, PanSharpenMethod::Brovey, {1, 1, 1, 1}, out, p); }},
        {"stack", [&](auto& in, auto& p) { return StackBands({in, pan}, Resampling::Nearest, out, p); }},
        {"ndvi", [&](auto& in, auto& p) { return Ndvi({in, 4}, {in, 3}, out, p); }},
        {"difference", [&](auto& in, auto& p) { return RasterDifference(in, in, out, p); }},
        {"clip", [&](auto& in, auto& p) { return ClipRaster(in, square, {}, ClipSide::Inside, out, p); }},
        {"mask", [&](auto& in, auto& p) { return ClipRaster(in, square, {}, ClipSide::Outside, out, p); }},
    };
    const std::vector<std::string> before = kv::test::filesIn(dir);
    for (const auto& [what, run] : runs) {
        SCOPED_TRACE(what);
        int calls = 0;
        // The first progress report lets the run go on and the second answers false, so the run is
        // stopped after it has begun and not before.
        const OperationResult stopped = run(four, [&](double) { return ++calls < 2; });
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_FALSE(stopped.ok);
        const std::string missing = dir + "/gone.tif";
        const OperationResult failed = run(missing, {});
        EXPECT_FALSE(failed.ok);
        EXPECT_NE(failed.error.find(missing), std::string::npos) << failed.error;
        EXPECT_EQ(kv::test::filesIn(dir), before);
        // The text shows that out.tif was neither replaced nor emptied, which the list of names
        // alone could not tell.
        std::ifstream in(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "reserved");
    }
}
