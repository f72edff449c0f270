/*
 * Checks the convolution filters against a second, simple implementation. published() holds the
 * expected kernels and expectedAt() computes one cell straight from the weights; two tests compare
 * the output of ConvolveRaster with that sum, the others look at no-data and at what a real scene
 * keeps. A kernel is chosen by its position in the list, so FilterKernels() and published() have
 * to agree in order, and the bare numbers 16, 19 and 20 below depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/engine/raster/RasterFixtures.h"
#include "engine/raster/FilterKernels.h"
#include "engine/raster/RasterOperations.h"
#include "resources/ids/Ids.h"
#include "tests/support/TestSupport.h"

using namespace kv::raster;
using namespace kv::ids;
using kv::test::makeRaster;
using kv::test::RasterSpec;
using kv::test::readBand;

namespace {

struct PublishedKernel {
    int textId;
    const char* shortName;
    int size;
    std::vector<double> values;
};

// The Filter list as published, in its order.
const std::vector<PublishedKernel>& published()
{
    // The weights are used as they stand, without division by their sum: those of Smooth3X3 add up
    // to 16, so a flat area of 5 becomes 80.
    static const std::vector<PublishedKernel> table = {
        {IDS_GRADIENT_EAST, "GradiE", 3, {1, 0, -1, 2, 0, -2, 1, 0, -1}},
        {IDS_GRADIENT_NORTH, "GradiN", 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1}},
        {IDS_GRADIENT_NORTH_EAST, "GradiN-E", 3, {0, -1, -2, 1, 0, -1, 2, 1, 0}},
        {IDS_GRADIENT_NORTH_WEST, "GradiN-W", 3, {-2, -1, 0, -1, 0, 1, 0, 1, 2}},
        {IDS_GRADIENT_SOUTH, "GradiS", 3, {1, 2, 1, 0, 0, 0, -1, -2, -1}},
        {IDS_GRADIENT_WEST, "GradiW", 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}},
        {IDS_LAPLACIAN_3X3, "Lap3X3", 3, {0, -1, 0, -1, 4, -1, 0, -1, 0}},
        {IDS_LAPLACIAN_5X5, "Lap5X5", 5, {0, 0, -1, 0, 0, 0, -1, -2, -1, 0, -1, -2, 17, -2, -1, 0, -1, -2, -1, 0, 0, 0, -1, 0, 0}},
        {IDS_LINE_DETECTION_HORIZONTAL, "LDH", 3, {-1, -1, -1, 2, 2, 2, -1, -1, -1}},
        {IDS_LINE_DETECTION_LEFT_DIAGONAL, "LDLD", 3, {2, -1, -1, -1, 2, -1, -1, -1, 2}},
        {IDS_LINE_DETECTION_RIGHT_DIAGONAL, "LDRD", 3, {-1, -1, 2, -1, 2, -1, 2, -1, -1}},
        {IDS_LINE_DETECTION_VERTICAL, "LDV", 3, {-1, 2, -1, -1, 2, -1, -1, 2, -1}},
        {IDS_SOBEL_HORIZONTAL, "SobelH", 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1}},
        {IDS_SOBEL_VERTICAL, "SobelV", 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}},
        {IDS_SHARPEN, "Sharp", 3, {0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0}},
        {IDS_SHARPEN_II, "SharpII", 3, {-0.25, -0.25, -0.25, -0.25, 3, -0.25, -0.25, -0.25, -0.25}},
        {IDS_SHARPENING_3X3, "Sharp3X3", 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}},
        {IDS_SHARPENING_5X5, "Sharp5X5", 5, {0, -1, -1, -1, 0, -1, 2, -4, 2, -1, -1, -4, 13, -4, -1, -1, 2, -4, 2, -1, 0, -1, -1, -1, 0}},
        {IDS_SMOOTH_ARITHMETIC_MEAN, "SAM", 3, std::vector<double>(9, 0.111)},
        {IDS_SMOOTHING_3X3, "Smooth3X3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}},
        {IDS_SMOOTHING_5X5, "Smooth5X5", 5, {1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 4, 12, 4, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1}},
        {IDS_POINT_SPREAD, "PS", 3, {-0.627, 0.352, -0.627, 0.352, 2.923, 0.352, -0.627, 0.352, -0.627}},
    };
    return table;
}

// A pattern without symmetry, so that a kernel turned or mirrored gives another sum.
double pattern(int x, int y) { return (x * 7 + y * 13) % 11 + x * y * 0.5 + (x == 2 ? 3 : 0); }

// The convolution at (x, y) with cells beyond the edge repeating the edge.
double expectedAt(const std::function<double(int, int)>& v, int w, int h, int x, int y, int size,
                  const std::vector<double>& k)
{
    // The window reaches r cells to each side, 1 for size 3 and 2 for size 5. Weight (i, j) meets
    // the cell at offset (i - r, j - r), so the kernel is not turned by 180 degrees as in the
    // mathematical convolution. Cells beyond the edge are clamped: column -1 becomes column 0.
    const int r = size / 2;
    double sum = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            sum += k[j * size + i] * v(std::clamp(x - r + i, 0, w - 1), std::clamp(y - r + j, 0, h - 1));
    return sum;
}

}  // namespace

TEST(RasterConvolution, EveryKernelOfTheFilterListWeighsTheNeighbourhoodAsPublished)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    // Nine cells a side give the centre (4, 4) a full 5 x 5 window, from 2 to 6, clear of the
    // edges.
    spec.width = spec.height = 9;
    const std::string input = makeRaster(dir + "/in.tif", spec, [](int x, int y, int) { return pattern(x, y); });
    const auto kernels = FilterKernels();
    // Has to end the test when it fails, since the loop uses positions in kernels to index
    // published().
    ASSERT_EQ(kernels.size(), published().size());
    for (size_t n = 0; n < kernels.size(); ++n) {
        const PublishedKernel& want = published()[n];
        SCOPED_TRACE(want.shortName);
        EXPECT_EQ(kernels[n].textId, want.textId);
        EXPECT_STREQ(kernels[n].shortName, want.shortName);
        ASSERT_EQ(kernels[n].size, want.size);
        const std::string output = dir + "/" + want.shortName + ".tif";
        const OperationResult r = ConvolveRaster(input, static_cast<int>(n), output);
        ASSERT_TRUE(r.ok) << r.error;
        // The corner (0, 8) is the bottom left; there a 3 x 3 window takes column 0 and row 8
        // twice.
        const std::vector<double> out = readBand(output, 1);
        // The centre, and a corner where the edge repeats.
        for (auto [x, y] : {std::pair{4, 4}, std::pair{0, 8}})
            EXPECT_NEAR(out[y * 9 + x], expectedAt(pattern, 9, 9, x, y, want.size, want.values), 1e-3)
                << "cell " << x << "," << y;
    }
}

TEST(RasterConvolution, StripsJoinWithoutSeamsAndKeepTheGeoreference)
{
    // Taller than one strip, so that rows near strip ends need their neighbours.
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.width = 3000;
    spec.height = 700;
    spec.bands = 2;
    spec.type = GDT_Byte;
    auto v = [](int x, int y) { return static_cast<double>((x * 31 + y * 17) % 97); };
    // The band number is added so that bands swapped in the output would be off by 60, the sum of
    // the weights.
    const std::string input = makeRaster(dir + "/tall.tif", spec, [&](int x, int y, int b) { return v(x, y) + b; });
    // Position of Smooth5X5 in published(). Its window needs two rows above and two below, so a
    // strip cannot be computed from its own rows alone.
    const int smoothing5 = 20;
    const OperationResult r = ConvolveRaster(input, smoothing5, dir + "/out.tif");
    ASSERT_TRUE(r.ok) << r.error;

    const std::vector<double>& k = published()[smoothing5].values;
    // The weights add up to 60 and this band reaches 98, so the sums run into the thousands and
    // the output cannot stay Byte like the input.
    const std::vector<double> out = readBand(r.path, 2);
    // Mismatches are counted and checked once, as one failure for each cell could print up to
    // 2,100,000 messages.
    int wrong = 0;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            if (std::fabs(out[static_cast<size_t>(y) * spec.width + x] -
                          expectedAt([&](int i, int j) { return v(i, j) + 2; }, spec.width, spec.height, x, y, 5, k)) >
                1e-3)
                ++wrong;
    EXPECT_EQ(wrong, 0);

    GDALDatasetUniquePtr ds = kv::test::openRaster(r.path);
    ASSERT_TRUE(ds);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(gt[i], spec.transform[i]);
    ASSERT_TRUE(ds->GetSpatialRef());
    EXPECT_STREQ(ds->GetSpatialRef()->GetAuthorityCode(nullptr), "31985");
    EXPECT_EQ(ds->GetRasterCount(), 2);
}

TEST(RasterConvolution, NoDataSpreadsToTheCellsWhoseWindowHoldsIt)
{
    const std::string dir = kv::test::scratchDir();
    RasterSpec spec;
    spec.hasNoData = true;
    spec.noData = -1;
    const std::string input =
        makeRaster(dir + "/in.tif", spec, [](int x, int y, int) { return x == 3 && y == 3 ? -1.0 : 5.0; });
    // Position 19 is Smooth3X3, which reaches one cell: the window of (2, 2) touches the no-data
    // cell at (3, 3), while that of (1, 1) ends at column and row 2.
    const OperationResult r = ConvolveRaster(input, 19, dir + "/out.tif");
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<double> out = readBand(r.path, 1);
    EXPECT_EQ(out[2 * 8 + 2], -1);  // diagonal neighbour
    EXPECT_EQ(out[3 * 8 + 3], -1);
    EXPECT_EQ(out[1 * 8 + 1], 5 * 16);  // outside the window: the plain sum
    int has = 0;
    GDALDatasetUniquePtr ds = kv::test::openRaster(r.path);
    EXPECT_EQ(ds->GetRasterBand(1)->GetNoDataValue(&has), -1);
    EXPECT_TRUE(has);
}

TEST(RasterConvolution, TheBundledSceneKeepsItsBandsSizeAndProjection)
{
    const std::string dir = kv::test::scratchDir();
    const std::string scene = dir + "/scene.tif";
    // Working on a copy keeps any side file that GDAL may write next to an input out of the sample
    // folder.
    std::filesystem::copy_file(kv::test::samplePath("L7_ETMs.tif"), scene);
    const OperationResult r = ConvolveRaster(scene, 16, dir + "/sharp.tif");
    ASSERT_TRUE(r.ok) << r.error;
    GDALDatasetUniquePtr in = kv::test::openRaster(scene), out = kv::test::openRaster(r.path);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetRasterCount(), in->GetRasterCount());
    EXPECT_EQ(out->GetRasterXSize(), in->GetRasterXSize());
    EXPECT_EQ(out->GetRasterYSize(), in->GetRasterYSize());
    // The output's system is checked for null first, because IsSame is called on it.
    EXPECT_TRUE(out->GetSpatialRef() && out->GetSpatialRef()->IsSame(in->GetSpatialRef()));
}
