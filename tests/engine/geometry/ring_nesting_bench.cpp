// Grouping loose rings into polygons by nesting, as a sketch does with the
// rings of a feature of many parts: this module's nesting against OGR's
// polygon organisation of the same rings.
#include <benchmark/benchmark.h>
#include <ogr_geometry.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "engine/geometry/RingNesting.h"

namespace {

// A grid of separate islands of `vertices` each, every fourth with a lake.
std::vector<std::vector<WKSPoint>> islands(int count, int vertices)
{
    std::vector<std::vector<WKSPoint>> rings;
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int k = 0; k < count; ++k) {
        const double cx = (k % side) * 10.0, cy = (k / side) * 10.0;
        for (double r : {4.0, 2.0}) {
            if (r == 2.0 && k % 4 != 0) continue;
            std::vector<WKSPoint> ring;
            for (int i = 0; i < vertices; ++i) {
                const double a = 6.283185307179586 * i / vertices;
                ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            rings.push_back(std::move(ring));
        }
    }
    return rings;
}

void BM_NestRings(benchmark::State& state)
{
    const auto rings = islands(static_cast<int>(state.range(0)), 64);
    std::vector<std::span<const WKSPoint>> spans(rings.begin(), rings.end());
    for (auto _ : state) benchmark::DoNotOptimize(kv::engine::nestRings(spans));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rings.size()));
}

void BM_OgrOrganizePolygons(benchmark::State& state)
{
    const auto rings = islands(static_cast<int>(state.range(0)), 64);
    for (auto _ : state) {
        std::vector<OGRGeometry*> polygons;
        for (const auto& r : rings) {
            auto* ring = new OGRLinearRing;
            for (const WKSPoint& p : r) ring->addPoint(p.x, p.y);
            ring->closeRings();
            auto* polygon = new OGRPolygon;
            polygon->addRingDirectly(ring);
            polygons.push_back(polygon);
        }
        int valid = 0;
        std::unique_ptr<OGRGeometry> g(
            OGRGeometryFactory::organizePolygons(polygons.data(), static_cast<int>(polygons.size()), &valid, nullptr));
        benchmark::DoNotOptimize(g.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rings.size()));
}

}  // namespace

BENCHMARK(BM_NestRings)->Arg(100)->Arg(2000);
BENCHMARK(BM_OgrOrganizePolygons)->Arg(100)->Arg(2000);
BENCHMARK_MAIN();
