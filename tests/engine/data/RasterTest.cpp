/*
 * Opens rasters through RasterDataset and checks what it reports, reads and builds. The Landsat
 * sample is described and read by windows, a blank GeoTIFF written on the spot gets pyramids,
 * first cancelled and then built whole, and a table file is refused. Refused windows, a band out
 * of range, a cancel and a wrong file all arrive as ComError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <gdal_priv.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"

#include "engine/formats/raster/RasterDataset.h"
#include "platform/com/ComError.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;

TEST(Raster, DescribesAndReadsLandsat)
{
    auto r = kv::com::make<RasterDataset>(kv::test::samplePath("L7_ETMs.tif"), dataFormats());
    EXPECT_EQ(r->columns(), 349);
    EXPECT_EQ(r->rows(), 352);
    EXPECT_EQ(r->bandCount(), 6);
    EXPECT_EQ(r->pixelType(), 1);  // bytes
    EXPECT_NEAR(r->cellWidth(), 28.5, 1e-9);
    ASSERT_TRUE(r->spatialReference());
    EXPECT_NE(r->spatialReference()->wkt().find("UTM"), std::string::npos);
    auto band = r->band(2);
    std::vector<double> full, half;
    band->read(0, 0, 4, 4, 4, 4, full);
    band->read(0, 0, 4, 4, 2, 2, half);  // resampled to the buffer
    ASSERT_EQ(full.size(), 16u);
    ASSERT_EQ(half.size(), 4u);
    EXPECT_GT(full[0], 0);
    // Columns 340 to 359 run past the last column, 348: such a window raises and is not cut to
    // fit.
    EXPECT_THROW(band->read(340, 0, 20, 4, 20, 4, full), kv::com::ComError);
    // Bands count from zero, so 6 is one past the last of six.
    EXPECT_THROW(r->band(6), kv::com::ComError);
    auto env = r->extent(nullptr);
    EXPECT_NEAR(env->width(), 349 * 28.5, 1e-6);
}

TEST(Raster, PyramidsWithProgressAndCancel)
{
    // A plain raster without overviews, large enough for several levels.
    const std::string copy = kv::test::scratchDir() + "/plain.tif";
    {
        // Comes before the driver lookup, which gives null for a driver not yet registered.
        ensureGdal();
        // The block's end closes the dataset, which writes the file out before RasterDataset opens
        // it.
        GDALDatasetUniquePtr ds(
            GetGDALDriverManager()->GetDriverByName("GTiff")->Create(copy.c_str(), 2048, 2048, 1, GDT_Byte, nullptr));
        ASSERT_TRUE(ds);
    }
    {
        auto r = kv::com::make<RasterDataset>(copy, dataFormats());
        EXPECT_FALSE(r->hasPyramids());
        try {
            r->buildPyramids([](double) { return false; });
            FAIL() << "a cancel must raise";
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_ABORT);
        }
    }
    auto r = kv::com::make<RasterDataset>(copy, dataFormats());
    double last = -1;
    int calls = 0;
    r->buildPyramids([&](double f) {
        // Progress may repeat a value but not go back; starting from -1 lets a first report of 0
        // pass.
        EXPECT_GE(f, last);
        last = f;
        ++calls;
        return true;
    });
    EXPECT_GT(calls, 1);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_TRUE(r->hasPyramids());
}

TEST(Raster, NotARasterIsAClearError)
{
    try {
        kv::com::make<RasterDataset>(kv::test::samplePath("nc.dbf"), dataFormats());
        FAIL();
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("nc.dbf"), std::string::npos);
    }
}
