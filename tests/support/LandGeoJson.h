#pragma once
// A generated GeoJSON shaped like a world of countries: polygons with long
// wavy coasts and a lake each, spread over the globe, with a few attributes.
// Deterministic; made to a size, so tests use a few megabytes and the manual
// checks a large file (never stored with the sources).
#include <cstdint>
#include <string>

namespace kv::test {

struct LandGeoJson {
    int64_t features = 0;
    int64_t vertices = 0;
    int64_t bytes = 0;
};

// Writes a FeatureCollection of at least `bytes` bytes to path (replacing a
// file there), `verticesPerFeature` on each outer ring. Throws
// std::runtime_error when the file cannot be written.
LandGeoJson writeLandGeoJson(const std::string& path, int64_t bytes, int verticesPerFeature = 1000);

}  // namespace kv::test
