// Selecting 50,000 polygons by 1,000 query polygons (intersects): the prepared,
// indexed sources against the same test made pair by pair after an envelope
// pre-test, both on the same coordinates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/SpatialRelationIndex.h"

using kv::engine::GeometryBuffer;
using kv::engine::GeometryType;

namespace {

// An irregular ring around (cx, cy), closed.
void addRing(GeometryBuffer& b, double cx, double cy, double radius, int vertices, std::mt19937& rng, bool reverse)
{
    // The factor never exceeds 1, so a ring stays within its nominal radius: targets of radius 4.8
    // keep inside their cells of 10 units and do not touch each other.
    std::uniform_real_distribution<double> wobble(0.75, 1.0);
    const int n = vertices;
    // Runs one pass beyond the last vertex; that pass, with k back at 0, closes the ring.
    for (int i = 0; i <= n; ++i) {
        const int k = i % n;
        // With reverse the angle falls as k grows, so a hole runs the opposite way to its shell.
        const double a = 6.283185307179586 * (reverse ? n - k : k) / n;
        const double r = radius * (k == 0 ? 1.0 : wobble(rng));
        if (i == n) {
            // Copies the first vertex instead of computing it again, so both ends are exactly
            // equal. The last entry of pathStart is the index of the open path's first vertex, and
            // xy holds two numbers per vertex.
            b.addVertex(b.xy[2 * b.pathStart.back()], b.xy[2 * b.pathStart.back() + 1]);
        } else {
            b.addVertex(cx + r * std::cos(a), cy + r * std::sin(a));
        }
    }
    b.endPath();
}

GeometryBuffer polygon(double cx, double cy, double radius, int vertices, bool hole, std::mt19937& rng)
{
    GeometryBuffer b;
    b.type = GeometryType::Polygon;
    b.startPart(GeometryType::Polygon);
    addRing(b, cx, cy, radius, vertices, rng, false);
    // The hole reaches at most 0.3 of the radius while the shell's vertices lie at 0.75 or more,
    // so the hole is inside whatever numbers are drawn.
    if (hole) addRing(b, cx, cy, radius * 0.3, vertices / 2, rng, true);
    b.finish();
    return b;
}

struct Fixture {
    std::vector<GeometryBuffer> targets;  // a 250 x 200 grid of cells of 10 units
    std::vector<GeometryBuffer> sources;  // scattered blobs a few cells wide
};

const Fixture& fixture()
{
    // Built on the first call and then shared, so both benchmarks work on the same shapes. They
    // call fixture() ahead of their timed loops, which keeps this work out of the measurement.
    static const Fixture f = [] {
        Fixture x;
        std::mt19937 rng(42);
        for (int row = 0; row < 200; ++row)
            for (int col = 0; col < 250; ++col)
                x.targets.push_back(polygon(col * 10 + 5, row * 10 + 5, 4.8, 24, (row + col) % 3 == 0, rng));
        std::uniform_real_distribution<double> px(0, 2500), py(0, 2000), radius(5, 25);
        for (int i = 0; i < 1000; ++i) x.sources.push_back(polygon(px(rng), py(rng), radius(rng), 96, i % 4 == 0, rng));
        return x;
    }();
    return f;
}

void BM_SelectByIntersectIndexed(benchmark::State& state)
{
    const Fixture& f = fixture();
    int64_t selected = 0;
    for (auto _ : state) {
        // Made anew in every pass, so adding and preparing the sources counts towards the time,
        // just as the conversion to GEOS does in the other benchmark.
        kv::engine::SpatialRelationIndex index;
        for (const auto& s : f.sources) index.add(s);
        index.setRelation(kv::engine::FeatureRelation::Intersect, {});
        selected = 0;
        // A negative result means that no source matches. The comparison adds 0 or 1, so a target
        // that meets several sources counts once.
        for (const auto& t : f.targets) selected += index.firstRelated(t) >= 0;
        benchmark::DoNotOptimize(selected);
    }
    state.counters["selected"] = double(selected);
}

// Every target against every source in order, an envelope test first and the
// geometry engine's plain test after it, stopping at the first match.
void BM_SelectByIntersectEveryPair(benchmark::State& state)
{
    namespace geos = kv::engine::geos;
    const Fixture& f = fixture();
    auto h = geos::context();
    int64_t selected = 0;
    for (auto _ : state) {
        std::vector<geos::GeomPtr> sources;
        std::vector<WKSEnvelope> envelopes;
        for (const auto& s : f.sources) {
            sources.push_back(geos::toGeos(s));
            envelopes.push_back(s.extent());
        }
        selected = 0;
        for (const auto& t : f.targets) {
            const WKSEnvelope te = t.extent();
            geos::GeomPtr tg = geos::toGeos(t);
            for (size_t i = 0; i < sources.size(); ++i) {
                const WKSEnvelope& se = envelopes[i];
                // The comparisons are strict, so envelopes that merely touch go on to the exact
                // test: shapes sharing a boundary point do intersect.
                if (te.maxx < se.minx || te.minx > se.maxx || te.maxy < se.miny || te.miny > se.maxy) continue;
                // GEOS answers 1 for true, 0 for false and 2 for an exception; comparing with 1
                // keeps a failure from counting as a match.
                if (GEOSIntersects_r(h, tg.get(), sources[i].get()) == 1) {
                    ++selected;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(selected);
    }
    // Both benchmarks report this counter, so their answers can be compared as well as their
    // times.
    state.counters["selected"] = double(selected);
}

}  // namespace

BENCHMARK(BM_SelectByIntersectIndexed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SelectByIntersectEveryPair)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
