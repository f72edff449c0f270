#pragma once
// How a layer opens its data: a missing file and a failed open raise a
// ComError whose text names the file and says what failed in words, with
// GDAL's own messages carried through; the failure's result code and
// interface stay in the error for its details.
#include <functional>
#include <string>

#include "platform/com/Guid.h"

namespace kv::engine {

// The file (or folder) name of a data source; the whole text when it names
// no local file.
std::string dataSourceName(const std::string& path);
// Why a layer read from a document without a data source draws nothing:
// it stays marked broken, so the document names it like a missing file.
inline constexpr const char* kNoStoredDataSource = "no data source is stored for the layer";
// Runs open for path; see above.
void openLayerSource(const std::string& path, const IID& iid, const std::function<void()>& open);

}  // namespace kv::engine
