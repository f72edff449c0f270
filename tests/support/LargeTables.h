#pragma once
// Large tables for the benchmarks of table windows, sorting and selection:
// the countries of the sample data (world.gpkg) repeated to the wanted number of rows, as
// a GeoPackage layer "countries" of points (a country's label point, moved a
// little per copy) with the sample's attributes and a running "copy" number,
// so sorts and queries meet real names, duplicates and nulls. Built once per
// row count and kept in the temporary folder for later runs.
#include <gdal_priv.h>
#include <string>

class OGRLayer;

namespace kv::test {

// The path of the GeoPackage; builds it when it is missing. Aborts with a
// message when the sample data is missing.
std::string largeCountriesTable(int rows = 1000000);

// A table opened read-only by OGR alone (the baselines of the benchmarks):
// its layer, held open by ds; null when it does not open.
OGRLayer* openWithOgrAlone(const std::string& path, GDALDatasetUniquePtr& ds);

}  // namespace kv::test
