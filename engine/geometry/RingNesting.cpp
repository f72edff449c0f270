#include "engine/geometry/RingNesting.h"

#include <algorithm>
#include <cmath>

namespace kv::engine {

namespace {

double signedArea(std::span<const WKSPoint> r)
{
    double a = 0;
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
        const WKSPoint& p = r[i];
        const WKSPoint& q = r[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// -1 outside, 0 on the boundary, 1 inside (even-odd rule).
int locate(const WKSPoint& p, std::span<const WKSPoint> r)
{
    bool inside = false;
    const size_t n = r.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const WKSPoint& a = r[i];
        const WKSPoint& b = r[j];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y))
            return 0;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? 1 : -1;
}

// Whether ring a lies inside ring b: decided by the first vertex of a that is
// not on b's boundary (rings that touch at a vertex still nest).
bool inside(std::span<const WKSPoint> a, std::span<const WKSPoint> b)
{
    if (b.size() < 3) return false;
    for (const WKSPoint& p : a) {
        const int where = locate(p, b);
        if (where != 0) return where > 0;
    }
    return false;
}

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool within(const Bounds& o) const { return minX >= o.minX && maxX <= o.maxX && minY >= o.minY && maxY <= o.maxY; }
};

Bounds boundsOf(std::span<const WKSPoint> r)
{
    Bounds b;
    if (r.empty()) return b;
    b = {r[0].x, r[0].y, r[0].x, r[0].y};
    for (const WKSPoint& p : r) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

}  // namespace

std::vector<int32_t> nestRings(std::span<const std::span<const WKSPoint>> rings)
{
    const size_t n = rings.size();
    std::vector<double> area(n);
    std::vector<Bounds> bounds(n);
    for (size_t i = 0; i < n; ++i) {
        area[i] = std::fabs(signedArea(rings[i]));
        bounds[i] = boundsOf(rings[i]);
    }
    // around[i]: the rings that hold ring i, and how many there are. Only a
    // ring whose bounds hold ring i's is tested point by point, so features
    // of many separate parts load quickly.
    std::vector<std::vector<int32_t>> around(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i != j && area[j] > area[i] && bounds[i].within(bounds[j]) && inside(rings[i], rings[j]))
                around[i].push_back(static_cast<int32_t>(j));
    std::vector<int32_t> shell(n);
    for (size_t i = 0; i < n; ++i) {
        shell[i] = static_cast<int32_t>(i);
        const size_t depth = around[i].size();
        if (depth % 2 == 0) continue;
        // The hole's shell: the smallest ring around it one level up.
        int32_t best = -1;
        for (int32_t j : around[i])
            if (around[j].size() == depth - 1 && (best < 0 || area[j] < area[best])) best = j;
        if (best >= 0) shell[i] = best;
    }
    return shell;
}

}  // namespace kv::engine
