#pragma once
// A data set made anew in the staging folder of a FileSetSwap (an export
// over an old shapefile, a KVG file written again): every file made there
// takes its namesake's place, and the files of the old set the new one has
// not go with the old set, so the folder never holds parts of both.
#include <string>
#include <vector>

#include "engine/saving/FileSetSwap.h"

namespace kv::engine {

// Adds to swap every file made in its staging folder, and drops every file
// beside target named as target with one of endings (without the dot,
// compared without regard to ASCII case; the format table's
// DataFormat::setEndings) that the new set has not. The caller then calls
// swap.replace().
void takeStagedSet(FileSetSwap& swap, const std::string& target, const std::vector<std::string>& endings);

}  // namespace kv::engine
