#include "engine/editing/MergeShapes.h"

#include <algorithm>
#include <vector>

#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/VertexValues.h"

namespace kv::engine {

namespace {

struct MergeVertex {
    double x = 0, y = 0, z = 0, m = 0;
};

bool samePlace(const MergeVertex& a, const MergeVertex& b) { return a.x == b.x && a.y == b.y; }

std::vector<MergeVertex> pathVertices(const GeometryBuffer& g, uint32_t path)
{
    std::vector<MergeVertex> v;
    for (uint32_t i = g.pathBegin(path); i < g.pathEnd(path); ++i)
        v.push_back({g.xy[2 * i], g.xy[2 * i + 1], g.hasZ ? g.z[i] : 0.0, g.hasM ? g.m[i] : 0.0});
    return v;
}

// A shape without its degenerate polygons (outer ring of 3 points or fewer);
// the shape itself when none is degenerate.
GeometryBuffer cleanForMerge(const GeometryBuffer& shape)
{
    bool dropped = false;
    std::vector<size_t> keep;
    for (size_t p = 0; p < shape.partCount(); ++p) {
        if (shape.partType[p] != GeometryType::Polygon) continue;
        const uint32_t outer = shape.partBegin(p);
        if (shape.pathEnd(outer) - shape.pathBegin(outer) > 3)
            keep.push_back(p);
        else
            dropped = true;
    }
    if (!dropped) return shape;
    GeometryBuffer result, part, next;
    for (size_t p : keep) {
        ops::extractPart(shape, p, part);
        if (result.isEmpty()) {
            result = part;
        } else if (ops::overlay(result, part, ops::Overlay::Union, next)) {
            std::swap(result, next);
        }
    }
    return result;
}

void writeChains(const std::vector<std::vector<MergeVertex>>& chains, bool hasZ, bool hasM, GeometryBuffer& out)
{
    out.clear();
    out.type = chains.size() == 1 ? GeometryType::LineString : GeometryType::MultiLineString;
    out.hasZ = hasZ;
    out.hasM = hasM;
    for (const auto& chain : chains) {
        out.startPart(GeometryType::LineString);
        for (const MergeVertex& v : chain) out.addVertex(v.x, v.y, v.z, v.m);
        out.endPath();
    }
    out.finish();
}

// The first segment of the chosen shape's first line, to tell which way the
// merged line is to run.
bool leadingSegment(const GeometryBuffer& g, MergeVertex& a, MergeVertex& b)
{
    for (size_t p = 0; p < g.partCount(); ++p) {
        if (g.partType[p] != GeometryType::LineString) continue;
        const auto v = pathVertices(g, g.partBegin(p));
        for (size_t i = 1; i < v.size(); ++i) {
            if (!samePlace(v[0], v[i])) {
                a = v[0];
                b = v[i];
                return true;
            }
        }
    }
    return false;
}

// Turns each line of g that passes the chosen line's first vertex against
// the chosen line's direction round.
void orientLikeChosen(GeometryBuffer& g, const GeometryBuffer& chosen)
{
    MergeVertex a, b;
    if (!leadingSegment(chosen, a, b)) return;
    const double dx = b.x - a.x, dy = b.y - a.y;
    for (size_t path = 0; path < g.pathCount(); ++path) {
        const uint32_t first = g.pathBegin(path), end = g.pathEnd(path);
        for (uint32_t i = first; i < end; ++i) {
            if (g.xy[2 * i] != a.x || g.xy[2 * i + 1] != a.y) continue;
            const auto along = [&](uint32_t k) { return (g.xy[2 * k] - a.x) * dx + (g.xy[2 * k + 1] - a.y) * dy; };
            const bool backwards = i > first && along(i - 1) > 0 && !(i + 1 < end && along(i + 1) > 0);
            if (backwards) {
                std::reverse(g.xy.begin() + 2 * first, g.xy.begin() + 2 * end);
                for (uint32_t k = first; k < end; ++k) std::swap(g.xy[2 * k], g.xy[2 * k + 1]);
                if (g.hasZ) std::reverse(g.z.begin() + first, g.z.begin() + end);
                if (g.hasM) std::reverse(g.m.begin() + first, g.m.begin() + end);
            }
            break;
        }
    }
}

}  // namespace

bool JoinLinePieces(const GeometryBuffer& lines, GeometryBuffer& out)
{
    std::vector<std::vector<MergeVertex>> members;
    for (size_t p = 0; p < lines.partCount(); ++p) {
        if (lines.partType[p] != GeometryType::LineString) continue;
        auto v = pathVertices(lines, lines.partBegin(p));
        if (v.size() >= 2) members.push_back(std::move(v));
    }
    const size_t n = members.size();
    // link[2 * j] names the member end that meets j's start, link[2 * j + 1]
    // the one that meets its end (end index 2 * k + side), -1 for none. Ends
    // are paired in member order, each end at most once, so every member
    // falls into exactly one chain even where three ends meet.
    std::vector<long> link(2 * n, -1);
    const auto endOf = [&](size_t e) -> const MergeVertex& {
        const auto& v = members[e / 2];
        return e % 2 == 0 ? v.front() : v.back();
    };
    bool any = false;
    for (size_t e = 0; e < 2 * n; ++e) {
        if (link[e] >= 0) continue;
        for (size_t f = 0; f < 2 * n; ++f) {
            if (f / 2 == e / 2 || link[f] >= 0 || !samePlace(endOf(e), endOf(f))) continue;
            link[e] = static_cast<long>(f);
            link[f] = static_cast<long>(e);
            any = true;
            break;
        }
    }
    if (!any) return false;
    std::vector<char> taken(n, 0);
    std::vector<std::vector<MergeVertex>> chains;
    const auto append = [](std::vector<MergeVertex>& chain, const std::vector<MergeVertex>& v, bool reversed) {
        for (size_t i = 0; i < v.size(); ++i) {
            const MergeVertex& p = reversed ? v[v.size() - 1 - i] : v[i];
            if (chain.empty() || !samePlace(chain.back(), p)) chain.push_back(p);
        }
    };
    // A chain from member m entered at side `in` (0 start: its own order).
    const auto walk = [&](size_t m, int in) {
        std::vector<MergeVertex> chain;
        size_t cur = m;
        int side = in;
        for (;;) {
            taken[cur] = 1;
            append(chain, members[cur], side == 1);
            const long next = link[2 * cur + (1 - side)];  // the far end
            if (next < 0 || taken[next / 2]) break;
            cur = static_cast<size_t>(next / 2);
            side = static_cast<int>(next % 2);
        }
        chains.push_back(std::move(chain));
    };
    for (size_t m = 0; m < n; ++m) {
        if (taken[m]) continue;
        const bool startLinked = link[2 * m] >= 0, endLinked = link[2 * m + 1] >= 0;
        if (startLinked && endLinked) continue;
        walk(m, startLinked ? 1 : 0);
    }
    for (size_t m = 0; m < n; ++m)  // closed rings of members
        if (!taken[m]) walk(m, 0);
    writeChains(chains, lines.hasZ, lines.hasM, out);
    return true;
}

bool MergeShapes(std::span<const GeometryBuffer> shapes, size_t chosen, GeometryBuffer& out)
{
    out.clear();
    if (chosen >= shapes.size()) return false;
    GeometryBuffer result = cleanForMerge(shapes[chosen]), next;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (i == chosen) continue;
        const GeometryBuffer g = cleanForMerge(shapes[i]);
        if (g.isEmpty()) continue;
        if (result.isEmpty()) {
            result = g;
        } else if (ops::overlay(result, g, ops::Overlay::Union, next)) {
            std::swap(result, next);
        }
    }
    if (result.isEmpty()) return false;
    // The union keeps no M: the vertices take their values from the shapes.
    std::vector<const GeometryBuffer*> sources;
    sources.push_back(&shapes[chosen]);
    for (size_t i = 0; i < shapes.size(); ++i)
        if (i != chosen) sources.push_back(&shapes[i]);
    CarryVertexValues(sources, result);
    if (result.type == GeometryType::MultiLineString && JoinLinePieces(result, next)) std::swap(result, next);
    if (result.type == GeometryType::LineString || result.type == GeometryType::MultiLineString)
        orientLikeChosen(result, shapes[chosen]);
    out = std::move(result);
    return true;
}

}  // namespace kv::engine
