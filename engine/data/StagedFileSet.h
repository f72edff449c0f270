#pragma once
// A data set made anew in the staging folder of a FileSetSwap (an export
// over an old shapefile, a KVG file written again): every file made there
// takes its namesake's place, and the files of the old set the new one has
// not go with the old set, so the folder never holds parts of both.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/data/FileSetSwap.h"

namespace kv::engine {

// Adds to swap every file made in its staging folder, and drops every file
// beside target named as target with one of endings (without the dot,
// compared without regard to ASCII case) that the new set has not. The
// caller then calls swap.replace().
void takeStagedSet(FileSetSwap& swap, const std::string& target, std::initializer_list<const char*> endings);
// The same with the endings of the format table (DataFormat::setEndings).
void takeStagedSet(FileSetSwap& swap, const std::string& target, const std::vector<std::string>& endings);

// The endings of target's set (by the format table) that belong as well to
// other data of target's name beside it: a shapefile's "dbf", "prj" and "cpg"
// beside a KVG file of that name, a raster's "prj" beside a shapefile. Such a
// file is never dropped with an older set; a new output that makes one would
// overwrite the other data's file (foreignStagedFile).
std::vector<std::string> sharedSetEndings(const std::string& target);
// The first file made in swap's staging folder that would replace a file of
// other data of target's name (see sharedSetEndings); empty when none. An
// output that makes one is refused: the other data keeps its file.
std::string foreignStagedFile(FileSetSwap& swap, const std::string& target);

}  // namespace kv::engine
