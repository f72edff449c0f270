#pragma once
// The formats the program brings, made once for the format table.
#include <memory>
#include <vector>

#include "engine/formats/DataFormat.h"

namespace kv::engine {

std::unique_ptr<DataFormat> makeKvgFormat();
std::unique_ptr<DataFormat> makeShapefileFormat();
std::unique_ptr<DataFormat> makeDbaseFormat();
std::unique_ptr<DataFormat> makeCsvFormat();
std::unique_ptr<DataFormat> makeDelimitedTextFormat();
std::unique_ptr<DataFormat> makeGeoPackageFormat();
std::unique_ptr<DataFormat> makeGeoJsonFormat();
std::unique_ptr<DataFormat> makeSpatiaLiteFormat();
std::unique_ptr<DataFormat> makeFileGeodatabaseFormat();
std::unique_ptr<DataFormat> makeSpreadsheetFormat();
// CAD drawings, as one class per kind of entity.
std::unique_ptr<DataFormat> makeCadDrawingFormat();
// Whatever else GDAL reads as vector data.
std::unique_ptr<DataFormat> makeOtherVectorFormat();
std::unique_ptr<DataFormat> makeRasterFormat();
// Layer files (".kly"): layers that name their data.
std::unique_ptr<DataFormat> makeLayerFileFormat();
// Whatever else GDAL reads as a raster.
std::unique_ptr<DataFormat> makeOtherRasterFormat();
// The formats the map and the page are exported to as pictures.
std::vector<std::unique_ptr<DataFormat>> makePictureFormats();

}  // namespace kv::engine
