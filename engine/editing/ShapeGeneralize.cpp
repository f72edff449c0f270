#include "engine/editing/ShapeGeneralize.h"

#include <cmath>
#include <utility>

namespace kv::engine {

namespace {

// One vertex with its values, for the curves of Smooth.
struct SmoothVertex {
    double x = 0, y = 0, z = 0, m = 0;
};

// A curve never yields more samples than this, whatever the step: a step far
// below the shape's size would otherwise make millions of vertices.
constexpr int kMaxCurveSamples = 4096;

double generalizeSegmentDistance2(const double* p, const double* a, const double* b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double t = (p[0] - a[0]) * dx + (p[1] - a[1]) * dy;
    const double len2 = dx * dx + dy * dy;
    double qx = a[0], qy = a[1];
    if (t >= len2) {
        qx = b[0];
        qy = b[1];
    } else if (t > 0) {
        qx = a[0] + dx * (t / len2);
        qy = a[1] + dy * (t / len2);
    }
    return (p[0] - qx) * (p[0] - qx) + (p[1] - qy) * (p[1] - qy);
}

SmoothVertex vertexOf(const GeometryBuffer& g, uint32_t i)
{
    return {g.xy[2 * i], g.xy[2 * i + 1], g.hasZ ? g.z[i] : 0.0, g.hasM ? g.m[i] : 0.0};
}

SmoothVertex midpointOf(const SmoothVertex& a, const SmoothVertex& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.m + b.m) / 2};
}

// Appends v unless it repeats the last vertex appended (the curves meet at
// their ends; a doubled vertex is of no use to anyone).
void appendSmoothed(std::vector<SmoothVertex>& out, const SmoothVertex& v)
{
    if (!out.empty() && out.back().x == v.x && out.back().y == v.y) return;
    out.push_back(v);
}

// Samples the quadratic curve p0, p1, p2 from t = 0, about step apart along
// it, stopping where its speed is 0 (a curve whose control point is its start).
void sampleCurve(std::vector<SmoothVertex>& out, const SmoothVertex& p0, const SmoothVertex& p1,
                 const SmoothVertex& p2, double step)
{
    double t = 0;
    for (int n = 0; t <= 1 && n < kMaxCurveSamples; ++n) {
        const double dx = 2 * (1 - t) * (p1.x - p0.x) + 2 * t * (p2.x - p1.x);
        const double dy = 2 * (1 - t) * (p1.y - p0.y) + 2 * t * (p2.y - p1.y);
        const double speed = std::hypot(dx, dy);
        if (speed == 0) break;
        const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        appendSmoothed(out, {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y,
                             a * p0.z + b * p1.z + c * p2.z, a * p0.m + b * p1.m + c * p2.m});
        t += step / speed;
    }
}

void smoothLine(const std::vector<SmoothVertex>& p, double step, std::vector<SmoothVertex>& out)
{
    out.clear();
    const size_t n = p.size();
    if (n == 0) return;
    appendSmoothed(out, p[0]);
    SmoothVertex p0 = p[0];
    for (size_t i = 1; i + 1 < n; ++i) {
        const SmoothVertex p2 = i == n - 2 ? p[n - 1] : midpointOf(p[i], p[i + 1]);
        sampleCurve(out, p0, p[i], p2, step);
        appendSmoothed(out, p2);
        p0 = p2;
    }
    appendSmoothed(out, p[n - 1]);
}

// p is closed (first vertex repeated at the end); so is the result, which
// starts and ends at the midpoint of the first segment.
void smoothRing(const std::vector<SmoothVertex>& p, double step, std::vector<SmoothVertex>& out)
{
    out.clear();
    const size_t n = p.size();
    if (n < 4) {
        out = p;
        return;
    }
    const SmoothVertex start = midpointOf(p[0], p[1]);
    appendSmoothed(out, start);
    SmoothVertex p0 = start;
    // Corners 1 .. n-2, then corner 0 (the ring's closing vertex).
    for (size_t i = 1; i < n; ++i) {
        const SmoothVertex& corner = i == n - 1 ? p[0] : p[i];
        const SmoothVertex& next = i == n - 1 ? p[1] : p[i + 1];
        const SmoothVertex p2 = midpointOf(corner, next);
        sampleCurve(out, p0, corner, p2, step);
        appendSmoothed(out, p2);
        p0 = p2;
    }
    if (out.size() > 1 && (out.back().x != out.front().x || out.back().y != out.front().y)) out.push_back(out.front());
}

bool isLinePart(GeometryType t) { return t == GeometryType::LineString; }

// Generalizes (and, with step > 0, smooths) every path of shape into out.
GeneralizeOutcome rewritePaths(const GeometryBuffer& shape, double tolerance, double step, GeometryBuffer& out)
{
    GeneralizeOutcome outcome;
    out.clear();
    out.type = shape.type;
    out.hasZ = shape.hasZ;
    out.hasM = shape.hasM;
    std::vector<uint32_t> kept;
    std::vector<SmoothVertex> chosen, smoothed;
    for (size_t part = 0; part < shape.partCount(); ++part) {
        const GeometryType pt = shape.partType[part];
        out.startPart(pt);
        for (uint32_t r = shape.partBegin(part); r < shape.partEnd(part); ++r) {
            const uint32_t b = shape.pathBegin(r), e = shape.pathEnd(r);
            const uint32_t n = e - b;
            bool rewrite = false;
            if (pt != GeometryType::Point && n >= 2) {
                GeneralizePath({shape.xy.data() + 2 * b, 2 * size_t{n}}, tolerance, kept);
                const bool ring = !isLinePart(pt);
                const size_t least = ring ? 4 : 2;
                chosen.clear();
                for (uint32_t k : kept) chosen.push_back(vertexOf(shape, b + k));
                if (step > 0) {
                    if (chosen.size() >= least) {
                        if (ring)
                            smoothRing(chosen, step, smoothed);
                        else
                            smoothLine(chosen, step, smoothed);
                        rewrite = smoothed.size() >= least && smoothed.size() != n;
                        if (!rewrite && smoothed.size() == n) {
                            for (uint32_t i = 0; i < n && !rewrite; ++i)
                                rewrite = smoothed[i].x != shape.xy[2 * (b + i)] ||
                                          smoothed[i].y != shape.xy[2 * (b + i) + 1];
                        }
                        chosen.swap(smoothed);
                    }
                } else {
                    rewrite = chosen.size() >= least && chosen.size() < n;
                }
            }
            if (rewrite) {
                ++outcome.changedPaths;
                for (const SmoothVertex& v : chosen) out.addVertex(v.x, v.y, v.z, v.m);
            } else {
                for (uint32_t i = b; i < e; ++i)
                    out.addVertex(shape.xy[2 * i], shape.xy[2 * i + 1], shape.hasZ ? shape.z[i] : 0,
                                  shape.hasM ? shape.m[i] : 0);
            }
            out.endPath();
        }
    }
    out.finish();
    return outcome;
}

}  // namespace

void GeneralizePath(std::span<const double> xy, double tolerance, std::vector<uint32_t>& kept)
{
    kept.clear();
    const uint32_t n = static_cast<uint32_t>(xy.size() / 2);
    if (n == 0) return;
    if (!(tolerance >= 0)) {  // not a number: nothing can be judged, so everything stays
        for (uint32_t i = 0; i < n; ++i) kept.push_back(i);
        return;
    }
    const double tol2 = tolerance * tolerance;
    // Radial pass: drop points nearer than the tolerance to the last one kept.
    std::vector<uint32_t> copied;
    copied.reserve(n);
    copied.push_back(0);
    for (uint32_t j = 1; j < n; ++j) {
        const uint32_t last = copied.back();
        const double dx = xy[2 * j] - xy[2 * last], dy = xy[2 * j + 1] - xy[2 * last + 1];
        if (dx * dx + dy * dy >= tol2) copied.push_back(j);
    }
    if (copied.back() < n - 1) copied.push_back(n - 1);
    const size_t m = copied.size();
    std::vector<char> keep(m, 0);
    keep[0] = keep[m - 1] = 1;
    // Sections still to look at, each split at its farthest point while that
    // lies beyond the tolerance. The kept set does not depend on the order of
    // the sections, so a stack stands in for the recursion (no depth limit).
    std::vector<std::pair<size_t, size_t>> sections;
    if (m > 2) sections.emplace_back(0, m - 1);
    while (!sections.empty()) {
        const auto [first, last] = sections.back();
        sections.pop_back();
        if (first + 1 >= last) continue;
        const double* a = &xy[2 * copied[first]];
        const double* b = &xy[2 * copied[last]];
        double farthest = -1;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const double d = generalizeSegmentDistance2(&xy[2 * copied[i]], a, b);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        if (!(farthest > tol2)) continue;
        keep[index] = 1;
        sections.emplace_back(index, last);
        sections.emplace_back(first, index);
    }
    for (size_t i = 0; i < m; ++i)
        if (keep[i]) kept.push_back(copied[i]);
}

GeneralizeOutcome GeneralizeShape(const GeometryBuffer& shape, double tolerance, GeometryBuffer& out)
{
    return rewritePaths(shape, tolerance, 0, out);
}

GeneralizeOutcome SmoothShape(const GeometryBuffer& shape, double tolerance, double step, GeometryBuffer& out)
{
    if (!(step > 0)) {
        out = shape;
        return {};
    }
    return rewritePaths(shape, tolerance, step, out);
}

}  // namespace kv::engine
