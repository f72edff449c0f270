// Generalize, Buffer and Merge of the sample's countries (177 polygons in
// degrees) by the editing commands' geometry, each beside the same work done
// by direct calls of the geometry engine on geometries made beforehand.
// Target: the commands' geometry within 1.5 times the direct calls.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/editing/MergeShapes.h"
#include "engine/editing/OverlayEdits.h"
#include "engine/editing/ShapeGeneralize.h"
#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/OgrGeometry.h"

using namespace kv::engine;

namespace {

constexpr double kTolerance = 0.1;  // degrees
constexpr double kDistance = 0.5;

struct Countries {
    // In the order the file gives them.
    std::vector<GeometryBuffer> shapes;
    std::vector<std::vector<GeometryBuffer>> continents;  // the shapes grouped by continent
};

// The file is read on the first call and the result kept for the rest of the run. haveCountries()
// makes that call before the timed loop, so reading is not measured. If the file cannot be opened
// the lists stay empty.
const Countries& countries()
{
    static const Countries c = [] {
        Countries out;
        const char* env = std::getenv("KESTRAVA_DATA");
        const std::string base = env && *env ? env : std::string(std::getenv("HOME")) + "/.cache/kestrava/sample-data";
        GDALAllRegister();
        GDALDatasetUniquePtr ds(GDALDataset::Open((base + "/samples/naturalearth_lowres.shp").c_str(), GDAL_OF_VECTOR));
        if (!ds) return out;
        std::map<std::string, std::vector<GeometryBuffer>> groups;
        for (auto& f : *ds->GetLayer(0)) {
            GeometryBuffer g;
            // A feature without a geometry, or with one that cannot be converted, is left out of
            // both lists, so a command and its direct counterpart work on the same shapes.
            if (!f->GetGeometryRef() || !ogrToBuffer(*f->GetGeometryRef(), g)) continue;
            // Copied into its group first and moved afterwards: the other order would group an
            // emptied buffer.
            groups[f->GetFieldAsString("continent")].push_back(g);
            out.shapes.push_back(std::move(g));
        }
        for (auto& [name, shapes] : groups) out.continents.push_back(std::move(shapes));
        return out;
    }();
    return c;
}

// Converts before the timed loop, which keeps the conversion out of the direct figures.
std::vector<geos::GeomPtr> geosOf(const std::vector<GeometryBuffer>& shapes)
{
    std::vector<geos::GeomPtr> out;
    for (const auto& s : shapes) out.push_back(geos::toGeos(s));
    return out;
}

// SkipWithError does not leave the benchmark function, so the caller has to return when this gives
// false.
bool haveCountries(benchmark::State& state)
{
    if (countries().shapes.empty()) state.SkipWithError("the sample countries are missing (run the setup script)");
    return !countries().shapes.empty();
}

void BM_GeneralizeCountries(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    // One result buffer serves all shapes and iterations.
    GeometryBuffer out;
    for (auto _ : state)
        for (const auto& s : countries().shapes) benchmark::DoNotOptimize(GeneralizeShape(s, kTolerance, out));
}

void BM_GeneralizeCountriesDirect(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    const auto geoms = geosOf(countries().shapes);
    // The pointer takes over each result and frees it at once, so the time includes the release.
    for (auto _ : state)
        for (const auto& g : geoms) geos::GeomPtr r(GEOSSimplify_r(geos::context(), g.get(), kTolerance));
}

void BM_BufferCountries(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    GeometryBuffer out;
    for (auto _ : state)
        for (const auto& s : countries().shapes) benchmark::DoNotOptimize(BufferShape(s, kDistance, out));
}

void BM_BufferCountriesDirect(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    const auto geoms = geosOf(countries().shapes);
    // The last argument is the number of segments that approximate a quarter circle.
    for (auto _ : state)
        for (const auto& g : geoms) geos::GeomPtr r(GEOSBuffer_r(geos::context(), g.get(), kDistance, 8));
}

// Each continent's countries merged into its first country.
void BM_MergeCountries(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    GeometryBuffer out;
    for (auto _ : state)
        for (const auto& group : countries().continents) benchmark::DoNotOptimize(MergeShapes(group, 0, out));
}

void BM_MergeCountriesDirect(benchmark::State& state)
{
    if (!haveCountries(state)) return;
    // Converted group by group in the order of the continents, so that both merge benchmarks see
    // the same countries.
    std::vector<std::vector<geos::GeomPtr>> groups;
    for (const auto& group : countries().continents) groups.push_back(geosOf(group));
    for (auto _ : state) {
        for (const auto& group : groups) {
            // Starts from a clone, since the unions replace acc while group[0] is needed again in
            // the next iteration. A group is made by adding a shape to it, so group[0] exists.
            geos::GeomPtr acc(GEOSGeom_clone_r(geos::context(), group[0].get()));
            // The union is computed before reset frees the old value. A group of n countries takes
            // n - 1 unions, and a single country none.
            for (size_t i = 1; i < group.size(); ++i) acc.reset(GEOSUnion_r(geos::context(), acc.get(), group[i].get()));
        }
    }
}

}  // namespace

BENCHMARK(BM_GeneralizeCountries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralizeCountriesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferCountries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferCountriesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeCountries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeCountriesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
