#pragma once
// A generated KML of several layers (one folder each): wavy islands in the
// first, their harbours as points in the second. Deterministic; made to a
// size, for the tests of large files of several layers (never stored).
#include <cstdint>
#include <string>

namespace kv::test {

struct LandKml {
    // Features in each of the two layers.
    int64_t islands = 0;
    int64_t harbours = 0;
    int64_t bytes = 0;
};

// The names of its two layers.
inline constexpr const char* kLandKmlIslands = "islands";
inline constexpr const char* kLandKmlHarbours = "harbours";

// Writes a KML document of at least `bytes` bytes to path (replacing a file
// there). Throws std::runtime_error when the file cannot be written.
LandKml writeLandKml(const std::string& path, int64_t bytes);

}  // namespace kv::test
