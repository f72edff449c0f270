// A raster with an attribute table, for the tests of editing and saving that
// table: a 4 x 4 GeoTIFF of three classes (cells 1, 2, 3) whose table (Value,
// Class "Water", "Grass", "Rock", Area) GDAL keeps in its .aux.xml.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

namespace kv::test {

// Writes the raster at path (a ".tif"); false when GDAL cannot.
inline bool writeClassTableRaster(const std::string& path)
{
    GDALAllRegister();
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!gtiff) return false;
    GDALDatasetUniquePtr ds(gtiff->Create(path.c_str(), 4, 4, 1, GDT_Byte, nullptr));
    if (!ds) return false;
    const double gt[6] = {0, 1, 0, 4, 0, -1};
    ds->SetGeoTransform(const_cast<double*>(gt));
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    ds->SetSpatialRef(&wgs84);
    std::vector<uint8_t> cells(16);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint8_t(1 + i % 3);
    if (ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 4, cells.data(), 4, 4, GDT_Byte, 0, 0) != CE_None) return false;
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Class", GFT_String, GFU_Name);
    rat.CreateColumn("Area", GFT_Real, GFU_Generic);
    const char* names[] = {"Water", "Grass", "Rock"};
    for (int r = 0; r < 3; ++r) {
        rat.SetValue(r, 0, r + 1);
        rat.SetValue(r, 1, names[r]);
        rat.SetValue(r, 2, 1.5 * (r + 1));
    }
    return ds->GetRasterBand(1)->SetDefaultRAT(&rat) == CE_None;
}

}  // namespace kv::test
