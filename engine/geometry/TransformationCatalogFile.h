#pragma once
// The user's catalogue of coordinate systems and datum transformations
// (root "KvSFCOMs"): systems by name and code under "SRGCSInfos", and seven
// coordinate-frame parameters per pair of codes under "SRGTInfos". It gives
// the defaults of a new transformation between two systems.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::engine {

// Radians per arc second, as the catalogues store it.
inline constexpr double kCatalogRadiansPerArcSecond = 4.8481368111e-06;
// Catalogue files above this size are not read.
inline constexpr size_t kMaxTransformationCatalogBytes = 32u << 20;

struct CatalogTransformation {
    // The codes the catalogue gives the two systems (-1: not listed).
    int32_t sourceCode = -1, targetCode = -1;
    // X, Y, Z translation (m), X, Y, Z rotation (radians), scale difference.
    std::array<double, 7> values{};
    // True when the catalogue lists the pair, from source to target.
    bool found = false;
};

// Looks the pair of system names up (without regard to ASCII case; later
// entries of a name win). Equal names, text that is no catalogue, a name
// not listed or a pair listed only the other way round give found false
// (the codes still tell what was listed). Rotations written with "sec" at
// their end are arc seconds and come back in radians.
CatalogTransformation LookupCatalogTransformation(std::string_view xml, std::string_view sourceName,
                                                  std::string_view targetName);
// The same for a catalogue file; a file that is missing, unreadable or
// larger than kMaxTransformationCatalogBytes gives found false.
CatalogTransformation LookupCatalogTransformationFile(const std::string& path, std::string_view sourceName,
                                                      std::string_view targetName);

}  // namespace kv::engine
