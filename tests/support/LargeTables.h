#pragma once
// Large tables for the benchmarks of table windows, sorting and selection:
// the countries of the sample data (world.gpkg) repeated to the wanted number of rows, as
// a GeoPackage layer "countries" of points (a country's label point, moved a
// little per copy) with the sample's attributes and a running "copy" number,
// so sorts and queries meet real names, duplicates and nulls. Built once per
// row count and kept in the temporary folder for later runs.
#include <string>

namespace kv::test {

// The path of the GeoPackage; builds it when it is missing. Aborts with a
// message when the sample data is missing.
std::string largeCountriesTable(int rows = 1000000);

}  // namespace kv::test
