#pragma once
// Files that two data sets of one name share beside each other: a shapefile
// "roads.shp" and a KVG file "roads.kvg" both keep their attributes in
// "roads.dbf" and their system in "roads.prj"; a raster "roads.tif" names its
// system file "roads.prj" too. An output or a save of one of them never
// takes such a file from the other: an older set's shared file stays, and a
// new output that makes one is refused.
#include <string>
#include <vector>

#include "engine/saving/FileSetSwap.h"

namespace kv::engine {

// The endings of target's set (DataFormat::setEndings) that belong as well
// to other data of target's name beside it.
std::vector<std::string> sharedSetEndings(const std::string& target);
// Whether file, a side file of target's set beside it ("roads.prj" of
// "roads.tif"), belongs as well to other data of target's name.
bool sharedWithOtherData(const std::string& target, const std::string& file);
// The dBase table of target's name ("roads.dbf" of "roads.shp") when
// target's set has it and other data of its name keeps its attributes in
// it as well; empty otherwise.
std::string sharedAttributeTable(const std::string& target);
// The first file made in swap's staging folder that would replace a file of
// other data of target's name; empty when none.
std::string foreignStagedFile(FileSetSwap& swap, const std::string& target);
// takeStagedSet with the endings of target's format, leaving beside target
// the files it shares with other data of its name.
void takeStagedFormatSet(FileSetSwap& swap, const std::string& target);

}  // namespace kv::engine
