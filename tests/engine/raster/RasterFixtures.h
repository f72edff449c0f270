#pragma once
// Small GeoTIFFs made for the raster operation tests, and reading them back.
#include <gdal_priv.h>

#include <functional>
#include <string>
#include <vector>

namespace kv::test {

struct RasterSpec {
    int width = 8;
    int height = 8;
    int bands = 1;
    GDALDataType type = GDT_Float32;
    // left, cell width, 0, top, 0, -cell height
    double transform[6] = {500000, 10, 0, 9000000, 0, -10};
    int epsg = 31985;  // 0: no coordinate system
    bool hasNoData = false;
    double noData = 0;
};

// Writes a GeoTIFF whose cell (x, y) of band b (from 1) holds value(x, y, b).
std::string makeRaster(const std::string& path, const RasterSpec& spec,
                       const std::function<double(int x, int y, int band)>& value);

// Every value of one band, row after row.
std::vector<double> readBand(const std::string& path, int band);

GDALDatasetUniquePtr openRaster(const std::string& path);

// Files of a folder (names only).
std::vector<std::string> filesIn(const std::string& folder);

}  // namespace kv::test
