#pragma once
// Names of the files that raster operations write: prefix + "_" + layer name,
// else prefix + number + "_" + layer name, with the first number whose name
// clashes with no layer and no file. The file is created empty with O_EXCL
// (so a name is never taken twice, nor is anything overwritten, nor a link
// followed); the operation then replaces it with its result.
#include <string>
#include <vector>

namespace kv::raster {

inline constexpr const char* kAnalysisOutputExtension = ".tif";

struct ReservedOutput {
    std::string path;   // folder/name.tif, created empty; "" on failure
    std::string error;  // in words, when path is empty
};

// A layer name as part of a file name: no folder separators.
std::string AnalysisFileNamePart(std::string name);

// folder: an existing folder of the user's; layerNames: the names of the
// layers in the pane's list (compared ignoring case).
ReservedOutput ReserveAnalysisOutput(const std::string& folder, const std::string& prefix,
                                     const std::string& layerName, const std::vector<std::string>& layerNames);

}  // namespace kv::raster
