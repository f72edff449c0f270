// Writes the drawing fixtures into a folder: coastline.gpkg, a country with a
// detailed coastline, and coastlines10.gpkg, ten such countries of 800,000
// vertices each (see RealisticPolygons.h). Prints what they hold.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <ogr_geometry.h>

#include "platform/com/NumberChars.h"
#include "tests/support/RealisticPolygons.h"

// Exits with 2 on a wrong call, 1 when a step throws and 0 when both files are written. A failure
// in the second file leaves the finished first one in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        const std::string path = std::string(argv[1]) + "/coastline.gpkg";
        const auto start = std::chrono::steady_clock::now();
        kv::test::PolygonCounts c;
        auto country = kv::test::coastlineCountry({}, &c);
        // An earlier run's file goes first. remove() just returns false when there is none, so a
        // first run passes too.
        std::filesystem::remove(path);
        // The writer takes an array of pointers, here of length 1. The geometry still belongs to
        // country, which has to outlive the call.
        const OGRMultiPolygon* one = country.get();
        kv::test::writePolygonLayer(path, &one, 1);
        // Covers generating the country as well as writing it.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string line = path + ": 1 feature, " + std::to_string(c.polygons) + " polygons, " +
                                 std::to_string(c.rings) + " rings (" + std::to_string(c.holes) + " holes), " +
                                 std::to_string(c.vertices) + " vertices, " +
                                 kv::com::doubleToChars(s, std::chars_format::fixed, 1) + " s\n";
        std::fputs(line.c_str(), stdout);
        const std::string ten = std::string(argv[1]) + "/coastlines10.gpkg";
        std::filesystem::remove(ten);
        const auto tenStart = std::chrono::steady_clock::now();
        kv::test::coastlinesFile(ten, 10, kv::test::tenCoastlinesSpec());
        const double tenSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tenStart).count();
        // The "10 features" is fixed text, not a count handed back, so it has to change together
        // with the argument 10 above.
        std::fputs((ten + ": 10 features, " + kv::com::doubleToChars(tenSeconds, std::chars_format::fixed, 1) + " s\n").c_str(),
                   stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
