// Writes the generated world of countries as a GeoJSON of a given size, for
// trying large sources by hand (never stored with the sources).
//
//   kvmakelandgeojson PATH MEGABYTES
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/support/LandGeoJson.h"

int main(int argc, char** argv)
{
    long mb = 0;
    if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), mb).ec != std::errc() || mb < 1) {
        std::fputs("usage: kvmakelandgeojson PATH MEGABYTES\n", stderr);
        return 2;
    }
    try {
        const auto made = kv::test::writeLandGeoJson(argv[1], int64_t(mb) * 1024 * 1024);
        std::printf("%lld features, %lld vertices, %lld bytes\n", static_cast<long long>(made.features),
                    static_cast<long long>(made.vertices), static_cast<long long>(made.bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
