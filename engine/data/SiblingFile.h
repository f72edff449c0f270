#pragma once
// The files that belong with a data file (".dbf", ".shx", ".prj" beside a
// ".shp" or ".kvg") share its name and differ in extension.
#include <string>

namespace kv::engine {

// The file beside `path` with extension `ext` (".dbf"), as written or in
// capitals (".DBF"); empty when neither exists. One that exists but cannot be
// looked at (a link that loops, a folder without access) raises ComError
// naming it.
std::string siblingFile(const std::string& path, const char* ext);

}  // namespace kv::engine
