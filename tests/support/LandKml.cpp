/*
 * Writes islands until the file position reaches the wanted size, then one harbour for each island
 * written, so both layers have equal counts and the file ends above that size. Both loops take
 * positions from the same centre function, which ties a harbour to its island.
 */
#include "tests/support/LandKml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace kv::test {

namespace {

struct KmlFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// "x,y" in the C locale, as KML writes coordinates.
std::string kmlPosition(double x, double y)
{
    char buf[64];
    // The first number may use 30 bytes, which leaves room for the comma and the second. to_chars
    // writes no terminator, so the string is built from the range.
    char* end = std::to_chars(buf, buf + 30, x, std::chars_format::fixed, 6).ptr;
    *end++ = ',';
    end = std::to_chars(end, buf + sizeof buf, y, std::chars_format::fixed, 6).ptr;
    return std::string(buf, end);
}

constexpr int kIslandVertices = 200;

}  // namespace

LandKml writeLandKml(const std::string& path, int64_t bytes)
{
    std::unique_ptr<std::FILE, KmlFileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path);
    std::FILE* f = file.get();
    // About 22 bytes a vertex: the islands needed for the size, on a grid.
    const int64_t wanted = std::max<int64_t>(1, bytes / (kIslandVertices * 22 + 200) + 1);
    const int cols = std::max(1, int(std::ceil(std::sqrt(double(wanted) * 2.0))));
    const double cell = 340.0 / cols;
    LandKml made;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n", f);
    std::fprintf(f, "<Folder><name>%s</name>\n", kLandKmlIslands);
    // Fills the grid row by row from the south-west: with 21 columns, island 22 is in column 1 of
    // row 1, both counted from 0.
    auto centre = [&](int64_t i) { return std::pair(-170.0 + (double(i % cols) + 0.5) * cell, -80.0 + (double(i / cols) + 0.5) * cell); };
    for (int64_t i = 0; made.islands == 0 || std::ftell(f) < bytes; ++i) {
        const auto [cx, cy] = centre(i);
        // With the wave at most 1.1, an island reaches 0.44 of a cell from its centre and does not
        // touch its neighbours.
        const double r = 0.4 * cell;
        std::fprintf(f, "<Placemark><name>Island %lld</name><Polygon><outerBoundaryIs><LinearRing><coordinates>", static_cast<long long>(i));
        for (int k = 0; k <= kIslandVertices; ++k) {
            const double a = 6.283185307179586 * (k % kIslandVertices) / kIslandVertices;
            const double wave = 1.0 + 0.1 * std::sin(5.0 * a + double(i));
            if (k) std::fputc(' ', f);
            std::fputs(kmlPosition(cx + r * wave * std::cos(a), cy + r * wave * std::sin(a)).c_str(), f);
        }
        std::fputs("</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n", f);
        ++made.islands;
    }
    std::fprintf(f, "</Folder>\n<Folder><name>%s</name>\n", kLandKmlHarbours);
    for (int64_t i = 0; i < made.islands; ++i) {
        const auto [cx, cy] = centre(i);
        // 0.4 * cell is the island's radius before the wave, so the harbour lies due east of the
        // centre, within a tenth of that radius of the coast.
        std::fprintf(f, "<Placemark><name>Harbour %lld</name><Point><coordinates>%s</coordinates></Point></Placemark>\n",
                     static_cast<long long>(i), kmlPosition(cx + 0.4 * cell, cy).c_str());
        ++made.harbours;
    }
    std::fputs("</Folder>\n</Document>\n</kml>\n", f);
    if (std::fflush(f) != 0 || std::ferror(f)) throw std::runtime_error("cannot write " + path);
    made.bytes = std::ftell(f);
    return made;
}

}  // namespace kv::test
