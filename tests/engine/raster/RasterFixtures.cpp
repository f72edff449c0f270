/*
 * Writes small GeoTIFFs through GDAL and reads them back as doubles. A function of cell and band
 * fills a raster, and a path is what passes from writing to reading, so no dataset is shared
 * between the calls. Reading goes through openRaster, which gives the caller ownership of the
 * dataset.
 */
#include "tests/engine/raster/RasterFixtures.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <filesystem>

#include "engine/formats/gdal/GdalSupport.h"

namespace kv::test {

std::string makeRaster(const std::string& path, const RasterSpec& spec,
                       const std::function<double(int x, int y, int band)>& value)
{
    kv::engine::ensureGdal();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDatasetUniquePtr ds(driver->Create(path.c_str(), spec.width, spec.height, spec.bands, spec.type, nullptr));
    EXPECT_TRUE(ds) << path;
    // The failure is already recorded by the expectation above, so the path is returned and the
    // calling test can go on.
    if (!ds) return path;
    ds->SetGeoTransform(const_cast<double*>(spec.transform));
    if (spec.epsg) {
        OGRSpatialReference sr;
        sr.importFromEPSG(spec.epsg);
        ds->SetSpatialRef(&sr);
    }
    std::vector<double> cells(static_cast<size_t>(spec.width) * spec.height);
    for (int b = 1; b <= spec.bands; ++b) {
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) cells[static_cast<size_t>(y) * spec.width + x] = value(x, y, b);
        GDALRasterBand* band = ds->GetRasterBand(b);
        if (spec.hasNoData) band->SetNoDataValue(spec.noData);
        // The buffer holds doubles whatever spec.type says; GDAL converts on writing, so an
        // integer raster stores rounded values.
        EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, spec.width, spec.height, cells.data(), spec.width, spec.height,
                                 GDT_Float64, 0, 0, nullptr),
                  CE_None);
    }
    // The dataset closes as this returns, which flushes the GeoTIFF so that it can be opened by
    // its path.
    return path;
}

GDALDatasetUniquePtr openRaster(const std::string& path)
{
    kv::engine::ensureGdal();
    return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
}

std::vector<double> readBand(const std::string& path, int band)
{
    GDALDatasetUniquePtr ds = openRaster(path);
    if (!ds) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
    // Widened to size_t before multiplying, so the cell count is not computed as an int.
    std::vector<double> cells(static_cast<size_t>(w) * h);
    EXPECT_EQ(ds->GetRasterBand(band)->RasterIO(GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float64, 0, 0, nullptr),
              CE_None);
    return cells;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kv::test
