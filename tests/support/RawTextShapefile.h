#pragma once
// A point shapefile whose one NAME field holds the given bytes as they are:
// no language driver byte in its dBase header, and a .cpg beside it only
// when cpg names one. For tests of how tables that name no code page read.
#include <ogr_api.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/formats/gdal/GdalSupport.h"

namespace kv::test {

inline std::string shapefileWithName(const std::string& folder, const std::string& stem, const char* bytes,
                                     const char* cpg = nullptr)
{
    kv::engine::ensureGdal();
    const std::string path = folder + "/" + stem + ".shp";
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(ds, nullptr);
    if (!ds) return path;
    const char* raw[] = {"ENCODING=", nullptr};
    OGRLayerH layer = GDALDatasetCreateLayer(ds, stem.c_str(), nullptr, wkbPoint, const_cast<char**>(raw));
    OGRFieldDefnH field = OGR_Fld_Create("NAME", OFTString);
    OGR_L_CreateField(layer, field, 1);
    OGR_Fld_Destroy(field);
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(f, 0, bytes);
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, -46.6, -23.5);
    OGR_F_SetGeometryDirectly(f, point);
    EXPECT_EQ(OGR_L_CreateFeature(layer, f), OGRERR_NONE);
    OGR_F_Destroy(f);
    GDALClose(ds);
    const std::string cpgPath = folder + "/" + stem + ".cpg";
    std::remove(cpgPath.c_str());
    if (cpg) std::ofstream(cpgPath) << cpg;
    return path;
}

}  // namespace kv::test
