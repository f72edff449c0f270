#pragma once
// Checks the headers of a shapefile set (.shp, .shx, .dbf) against the sizes
// of the files before GDAL reads them, so a damaged set is a clear error.
#include <string>

namespace kv::engine {

// Empty when the files agree; otherwise what is wrong. A missing .shx or .dbf
// is left to the reader (GDAL can rebuild or skip them).
std::string checkShapefileSet(const std::string& shpPath);
// The same for a dBase file alone.
std::string checkDbfFile(const std::string& dbfPath);

}  // namespace kv::engine
