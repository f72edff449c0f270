#pragma once
// Generated polygons that look like real data to a renderer: a country with a
// detailed coastline (a fractal mainland with lakes, a large archipelago whose
// islands are mostly under a pixel at full extent) and a grid of islands with
// holes. Deterministic for a given seed.
#include <cstdint>
#include <memory>
#include <string>

class OGRMultiPolygon;

namespace kv::test {

struct CoastlineSpec {
    int mainlandVertices = 140000;  // about; the coast is refined by halving
    int lakes = 3000;               // holes in the mainland
    int bigIslands = 60;            // islands with detailed coasts of their own
    int islands = 196000;           // small islands of a few vertices
    uint32_t seed = 1;
};

struct PolygonCounts {
    int64_t polygons = 0;  // parts of the multipolygon
    int64_t rings = 0;
    int64_t holes = 0;
    int64_t vertices = 0;
};

// Longitude/latitude box the country lies in.
struct LonLatBox {
    double minx, miny, maxx, maxy;
};
LonLatBox coastlineBox();
// A box one twentieth of the country's width, centred on a stretch of coast
// with many islands (the "zoomed" view of the benchmarks).
LonLatBox coastlineZoomBox();
// The box widened or heightened about its centre to a picture's shape.
LonLatBox fittedTo(const LonLatBox& box, int width, int height);

// The country as one multipolygon in degrees.
std::unique_ptr<OGRMultiPolygon> coastlineCountry(const CoastlineSpec& spec, PolygonCounts* counts = nullptr);

// A grid of cols x rows square islands of side `side` at a pitch of `pitch`,
// the lower left one at (x0, y0), row by row from the bottom; each island has
// a square hole of half its side in its middle. 2 cols rows rings.
std::unique_ptr<OGRMultiPolygon> islandGrid(int cols, int rows, double side, double pitch, double x0, double y0);

// Writes one multipolygon layer "country" in WGS 84 with a few attribute
// fields (a name, a population, a long description ...) to a new GeoPackage,
// one feature per geometry. Throws std::runtime_error when GDAL fails.
void writePolygonLayer(const std::string& path, const OGRMultiPolygon* const* geometries, int count);

// Writes the country to path unless a file is there already; returns path.
std::string coastlineFile(const std::string& path, const CoastlineSpec& spec = {});
// Writes count countries of the seeds spec.seed, spec.seed + 1 ..., one
// feature each over the same stretch of coast, to path unless a file is there
// already; returns path.
std::string coastlinesFile(const std::string& path, int count, const CoastlineSpec& spec);
// The real shape of a detailed coastline layer: ten features of about
// 800,000 vertices each, 8 million in all.
CoastlineSpec tenCoastlinesSpec();

}  // namespace kv::test
