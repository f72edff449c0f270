#pragma once
// Small GeoTIFF files written for a test: their size, cells, bands and
// colour table are what the test needs to see.
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace kv::test {

struct TestRaster {
    std::string name = "raster.tif";
    int columns = 10, rows = 10, bands = 1;
    GDALDataType type = GDT_Byte;
    // Upper-left corner and cell size in metres (Web Mercator).
    double left = 1000, top = 5000, cellWidth = 2, cellHeight = 2;
    // The value of a cell of a band (1-based).
    std::function<double(int band, int column, int row)> value = [](int, int, int) { return 0.0; };
    // Colour table of band 1 (0xAARRGGBB), none when empty.
    std::vector<uint32_t> palette;
    // Attribute table of band 1, one row per class: "Value" (the cell value)
    // and "Class" (its name); none when empty. It is kept beside the file.
    std::vector<std::pair<int, std::string>> classes;
};

// Writes the raster into the scratch folder; its path.
inline std::string writeTestRaster(const TestRaster& r)
{
    GDALAllRegister();
    const std::string path = scratchDir() + "/" + r.name;
    // No table of an earlier run stays beside the file.
    VSIUnlink((path + ".aux.xml").c_str());
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), r.columns, r.rows, r.bands, r.type, nullptr);
    if (!ds) return {};
    double gt[6] = {r.left, r.cellWidth, 0, r.top, 0, -r.cellHeight};
    ds->SetGeoTransform(gt);
    OGRSpatialReference sr;
    sr.importFromEPSG(3857);
    ds->SetSpatialRef(&sr);
    std::vector<double> cells(static_cast<size_t>(r.columns) * r.rows);
    for (int b = 1; b <= r.bands; ++b) {
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.columns; ++x) cells[static_cast<size_t>(y) * r.columns + x] = r.value(b, x, y);
        (void)ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, r.columns, r.rows, cells.data(), r.columns, r.rows,
                                             GDT_Float64, 0, 0, nullptr);
    }
    if (!r.palette.empty()) {
        GDALColorTable table;
        for (size_t i = 0; i < r.palette.size(); ++i) {
            const uint32_t c = r.palette[i];
            const GDALColorEntry e{short((c >> 16) & 0xFF), short((c >> 8) & 0xFF), short(c & 0xFF), short(c >> 24)};
            table.SetColorEntry(int(i), &e);
        }
        ds->GetRasterBand(1)->SetColorTable(&table);
        ds->GetRasterBand(1)->SetColorInterpretation(GCI_PaletteIndex);
    }
    GDALClose(ds);
    if (!r.classes.empty()) {
        GDALDatasetUniquePtr update(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
        if (!update) return {};
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
        rat.CreateColumn("Class", GFT_String, GFU_Name);
        rat.SetRowCount(int(r.classes.size()));
        for (size_t i = 0; i < r.classes.size(); ++i) {
            rat.SetValue(int(i), 0, r.classes[i].first);
            rat.SetValue(int(i), 1, r.classes[i].second.c_str());
        }
        if (update->GetRasterBand(1)->SetDefaultRAT(&rat) != CE_None) return {};
    }
    return path;
}

}  // namespace kv::test
