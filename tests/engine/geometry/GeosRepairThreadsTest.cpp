// Shapes repaired on several threads at once while another thread's GEOS
// work is being stopped: a stop meant for one thread must not reach the
// others, whose repairs and buffers all finish with the right areas.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosInterrupt.h"
#include "engine/geometry/GeosRepair.h"

namespace {

using kv::engine::GeometryBuffer;
using kv::engine::GeometryType;

GeometryBuffer polygon(const std::vector<std::vector<double>>& rings)
{
    GeometryBuffer b;
    b.type = GeometryType::Polygon;
    b.partType = {GeometryType::Polygon};
    b.partStart = {0, static_cast<uint32_t>(rings.size())};
    b.pathStart = {0};
    for (const auto& ring : rings) {
        b.xy.insert(b.xy.end(), ring.begin(), ring.end());
        b.pathStart.push_back(static_cast<uint32_t>(b.xy.size() / 2));
    }
    return b;
}

double areaOf(const GEOSGeometry* g)
{
    double a = 0;
    GEOSArea_r(kv::engine::geos::context(), g, &a);
    return a;
}

}  // namespace

TEST(GeosRepairThreads, RepairsOnManyThreadsAreNotStoppedByAnotherThreadsCancel)
{
    // A bow tie (two triangles of area 1 each) and a ring touching itself at
    // (2,2) (a 4x4 square less the notch, area 16 - 2 = 14).
    const GeometryBuffer bowTie = polygon({{0, 0, 2, 2, 2, 0, 0, 2, 0, 0}});
    const GeometryBuffer touching = polygon({{0, 0, 4, 0, 4, 4, 2, 2, 3, 4, 1, 4, 2, 2, 0, 4, 0, 0}});
    double expectedTouching = 0;
    {
        kv::engine::geos::GeomPtr g = kv::engine::geos::toGeos(touching);
        ASSERT_TRUE(g);
        kv::engine::geos::GeomPtr made(GEOSMakeValid_r(kv::engine::geos::context(), g.get()));
        ASSERT_TRUE(made);
        expectedTouching = areaOf(made.get());
    }

    GeometryBuffer line;
    line.type = GeometryType::LineString;
    for (int i = 0; i < 600; ++i) {
        line.xy.push_back(i * 0.01);
        line.xy.push_back(std::sin(i * 0.37) * 5);
    }
    line.pathStart = {0, 600};
    line.partStart = {0, 1};
    line.partType = {GeometryType::LineString};

    std::atomic<bool> done{false};
    std::atomic<int> stops{0};
    std::thread cancelled([&] {
        std::atomic<bool> stop{true};
        const kv::engine::geos::InterruptScope scope(&stop);
        while (!done.load()) {
            GeometryBuffer out;
            try {
                kv::engine::ops::buffer(line, 1.0, 8, out);
            } catch (...) {
            }
            ++stops;
            // Leaves the processor to the workers between its stopped
            // operations, so that on few cores they are not starved.
            std::this_thread::yield();
        }
    });

    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                kv::engine::geos::GeomPtr a = kv::engine::geos::toGeos(bowTie);
                kv::engine::geos::GeomPtr b = kv::engine::geos::toGeos(touching);
                if (!a || !b || !kv::engine::geos::RepairInvalid(a) || !kv::engine::geos::RepairInvalid(b) ||
                    std::abs(areaOf(a.get()) - 2.0) > 1e-9 || std::abs(areaOf(b.get()) - expectedTouching) > 1e-9) {
                    ++failed;
                    continue;
                }
                GeometryBuffer out;
                bool buffered = false;
                try {
                    buffered = kv::engine::ops::buffer(line, 0.5, 4, out) && !out.isEmpty();
                } catch (...) {
                }
                if (!buffered) ++failed;
            }
        });
    for (auto& w : workers) w.join();
    done = true;
    cancelled.join();
    EXPECT_GT(stops.load(), 0);
    EXPECT_EQ(failed.load(), 0) << "repairs or buffers stopped by a cancel meant for another thread";
}
