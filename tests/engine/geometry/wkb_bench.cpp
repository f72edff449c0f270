// Decoding throughput of well-known binary: this module's reader against OGR's.
#include <benchmark/benchmark.h>
#include <ogr_geometry.h>

#include <vector>

#include "engine/geometry/WkbCodec.h"

namespace {

std::vector<uint8_t> samplePolygon(int vertices)
{
    kv::engine::GeometryBuffer b;
    b.type = kv::engine::GeometryType::MultiPolygon;
    b.pathStart.push_back(0);
    // The parts are circles of radius 1 with centres 10 apart, so they never touch.
    for (int part = 0; part < 3; ++part) {
        b.startPart(kv::engine::GeometryType::Polygon);
        for (int i = 0; i < vertices; ++i) {
            const double a = 6.283185307179586 * i / vertices;
            b.addVertex(part * 10 + std::cos(a), std::sin(a));
        }
        // Closes the ring on its first vertex: at i = 0 the cosine is 1 and the sine 0.
        b.addVertex(part * 10 + 1, 0);
        b.endPath();
    }
    b.finish();
    std::vector<uint8_t> out;
    kv::engine::appendWkb(b, out);
    return out;
}

void BM_EngineReadWkb(benchmark::State& state)
{
    const auto wkb = samplePolygon(static_cast<int>(state.range(0)));
    // Kept outside the loop, so every pass decodes into the same buffer, while the OGR benchmark
    // makes and frees a geometry each time.
    kv::engine::GeometryBuffer b;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::engine::readWkb(wkb.data(), wkb.size(), b));
        benchmark::DoNotOptimize(b.xy.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OgrImportFromWkb(benchmark::State& state)
{
    const auto wkb = samplePolygon(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size());
        benchmark::DoNotOptimize(g);
        // OGR hands the new geometry over to the caller; without this, each pass would leak one.
        delete g;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The argument is the number of vertices per part before the closing one: 8 gives 3 x 9 = 27
// points.
BENCHMARK(BM_EngineReadWkb)->Arg(8)->Arg(100)->Arg(2000);
BENCHMARK(BM_OgrImportFromWkb)->Arg(8)->Arg(100)->Arg(2000);
BENCHMARK_MAIN();
