#pragma once
// GDAL start-up and small shared helpers of the data module.
#include <string>

class OGRSpatialReference;

namespace kv::engine {

// Registers GDAL's drivers once and keeps GDAL quiet on stderr (errors are
// reported through the engine's own results).
void ensureGdal();
// The last GDAL error message, or fallback when there is none.
std::string lastGdalError(const std::string& fallback);
// Lower-case file extension with the dot (".shp"), "" when none.
std::string fileExtension(const std::string& path);

}  // namespace kv::engine
