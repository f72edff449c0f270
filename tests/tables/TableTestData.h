#pragma once
// Small data files for the table tests: a point layer and a stand-alone
// dBase table with the fields NAME (text), AREA (real, 2 decimals) and POP
// (whole number); the second record's AREA and POP are empty (NULL).
#include <ogrsf_frmts.h>

#include <string>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

struct TableRecord {
    const char* name;
    double area;  // < 0: NULL
    int pop;      // < 0: NULL
    double x, y;
};

inline const TableRecord kTableRecords[] = {
    {"Alba", 12.5, 300, 1, 1},
    {"Brin", -1, -1, 2, 2},
    {"Cora", 7.25, 40, 3, 3},
};

// driver "GPKG" (a point layer "places") or "ESRI Shapefile" with a .dbf
// path (a table without shapes). Returns the path written.
inline std::string writeTableData(const std::string& path, const char* driver)
{
    kv::engine::ensureGdal();
    kv::engine::GdalDatasetPtr ds = kv::engine::createVectorDataset(driver, path, kv::engine::dataFormats());
    if (!ds) return {};
    const bool points = std::string(driver) == "GPKG";
    OGRLayer* layer = ds->CreateLayer("places", nullptr, points ? wkbPoint : wkbNone, nullptr);
    if (!layer) return {};
    OGRFieldDefn name("NAME", OFTString);
    name.SetWidth(20);
    OGRFieldDefn area("AREA", OFTReal);
    area.SetWidth(12);
    area.SetPrecision(2);
    OGRFieldDefn pop("POP", OFTInteger);
    layer->CreateField(&name);
    layer->CreateField(&area);
    layer->CreateField(&pop);
    for (const TableRecord& r : kTableRecords) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField("NAME", r.name);
        if (r.area >= 0) f.SetField("AREA", r.area);
        else
            f.SetFieldNull(1);
        if (r.pop >= 0) f.SetField("POP", r.pop);
        else
            f.SetFieldNull(2);
        if (points) {
            OGRPoint p(r.x, r.y);
            f.SetGeometry(&p);
        }
        if (layer->CreateFeature(&f) != OGRERR_NONE) return {};
    }
    return path;
}

}  // namespace kv::test
