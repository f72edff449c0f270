#pragma once
// Layer files: whole layers (data sources, drawing settings, nested groups)
// stored in one XML file. Classes are made only through the persistence
// allow-list, so a file naming any other class is refused.
#include <string>
#include <vector>

#include "engine/carto/IMapLayer.h"

namespace kv::engine {

// The ending of layer files.
inline constexpr const char* kLayerFileEnding = ".kly";

// Writes the layers of source (contents order) into path as a complete file,
// or leaves an existing file byte for byte. Data paths under the file's
// folder are stored relative to it. Raises ComError naming the file.
void saveLayerFile(const std::string& path, ILayerGroup* source);
// The same for layers that need not share a group (top of contents first);
// they are written as they are, with no group around them.
void saveLayerFile(const std::string& path, const std::vector<kv::com::ComPtr<IMapLayer>>& layers);
// Reads every layer of the file first, then adds them to target in the
// file's order (nothing is added when any layer cannot be read). Raises
// ComError naming the file and the reason (unreadable, not a layer file, a
// class outside the allow-list).
void loadLayerFile(const std::string& path, ILayerGroup* target);

}  // namespace kv::engine
