/*
 * Joins lines that share end points into one chain, offsets a line to its left or right through
 * GEOS, and cuts the offset copy back at the joints. JoinLinesToChain gives the point list and the
 * junction indices that CutCopyAtJunctions takes, so both must come from the same call.
 * ParallelCopies only picks the sides; OffsetLineToSide does the offsetting. LineThrough builds
 * shapes from x and y alone, so cut pieces carry no Z or M even when the copy had them. Nothing is
 * kept between calls.
 */
#include "engine/editing/ParallelCopy.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>

#include "engine/editing/PathMeasure.h"
#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/VertexValues.h"

namespace kv::engine {

namespace {

// An entry of the end-point table: a place and the line ends there (i + 1
// for the start of line i, ~i for its end).
struct ChainEnd {
    double x = 0, y = 0;
    std::vector<long> refs;
};

long chainLineOf(long ref) { return ref > 0 ? ref - 1 : ~ref; }

// Swaps across the whole buffer, not path by path, so it suits a buffer of one path only. Z and M
// turn with the points to stay on their vertices.
void reverseLine(GeometryBuffer& g)
{
    const size_t n = g.vertexCount();
    for (size_t i = 0; i < n / 2; ++i) {
        std::swap(g.xy[2 * i], g.xy[2 * (n - 1 - i)]);
        std::swap(g.xy[2 * i + 1], g.xy[2 * (n - 1 - i) + 1]);
    }
    if (g.hasZ) std::reverse(g.z.begin(), g.z.end());
    if (g.hasM) std::reverse(g.m.begin(), g.m.end());
}

// The squared distance, which is enough for comparing and saves the root.
double parallelDistance2(double ax, double ay, double bx, double by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

}  // namespace

GeometryBuffer LineThrough(std::span<const WKSPoint> points)
{
    GeometryBuffer g;
    g.type = GeometryType::LineString;
    g.startPart(GeometryType::LineString);
    for (const WKSPoint& p : points) g.addVertex(p.x, p.y);
    g.endPath();
    g.finish();
    return g;
}

// Builds a table of the distinct end points, then walks it from one free end to the other. A line
// entered at its end is read backwards, so the lines may run in mixed directions. The
// lowest-numbered line with a free end sets where the chain starts.
bool JoinLinesToChain(std::span<const GeometryBuffer> lines, std::vector<WKSPoint>& points,
                      std::vector<uint32_t>& junctions)
{
    points.clear();
    junctions.clear();
    const size_t n = lines.size();
    if (n < 2) return false;
    std::vector<ChainEnd> table;
    const auto addEnd = [&](double x, double y, long ref) {
        for (ChainEnd& e : table) {
            if (e.x == x && e.y == y) {
                if (e.refs.size() >= 2) return false;  // a branch
                if (chainLineOf(e.refs[0]) == chainLineOf(ref)) return false;  // a closed line
                e.refs.push_back(ref);
                return true;
            }
        }
        table.push_back({x, y, {ref}});
        return true;
    };
    for (size_t i = 0; i < n; ++i) {
        const GeometryBuffer& g = lines[i];
        if (g.partCount() != 1 || g.pathCount() != 1 || g.partType[0] != GeometryType::LineString) return false;
        const uint32_t b = g.pathBegin(0), e = g.pathEnd(0);
        if (e - b < 2) return false;
        if (!addEnd(g.xy[2 * b], g.xy[2 * b + 1], static_cast<long>(i) + 1)) return false;
        if (!addEnd(g.xy[2 * (e - 1)], g.xy[2 * (e - 1) + 1], ~static_cast<long>(i))) return false;
    }
    const auto single = std::count_if(table.begin(), table.end(), [](const ChainEnd& e) { return e.refs.size() == 1; });
    // One open chain has two free ends, a loop none, two separate chains four. A chain beside a
    // separate loop also has two; the count after the walk catches that.
    if (single != 2) return false;
    const ChainEnd* at = &*std::find_if(table.begin(), table.end(), [](const ChainEnd& e) { return e.refs.size() == 1; });
    long ref = at->refs[0];
    std::vector<char> used(n, 0);
    for (size_t count = 0;; ++count) {
        const long line = chainLineOf(ref);
        if (used[line]) break;
        used[line] = 1;
        const GeometryBuffer& g = lines[line];
        const uint32_t b = g.pathBegin(0), e = g.pathEnd(0);
        const bool forward = ref > 0;
        // The joint is the last point already written, and the next line skips its own copy of it.
        // Lines of 3, 2 and 4 points give junctions 2 and 3 and 7 points in all.
        if (count > 0) junctions.push_back(static_cast<uint32_t>(points.size() - 1));
        for (uint32_t k = count > 0 ? 1 : 0; k < e - b; ++k) {
            const uint32_t i = forward ? b + k : e - 1 - k;
            points.push_back({g.xy[2 * i], g.xy[2 * i + 1]});
        }
        // On to the other end of this line and the line that meets it there.
        const long other = forward ? ~line : line + 1;
        // The entry holding this line's other end also holds the neighbour's end, at most one
        // because addEnd refuses a third. An entry with a single ref is the free end where the
        // chain stops.
        const auto next = std::find_if(table.begin(), table.end(), [&](const ChainEnd& e) {
            return std::find(e.refs.begin(), e.refs.end(), other) != e.refs.end();
        });
        if (next == table.end() || next->refs.size() < 2) break;
        ref = next->refs[0] == other ? next->refs[1] : next->refs[0];
    }
    // Lines the walk did not reach belong to another chain or loop, so the partial result is
    // dropped.
    if (std::count(used.begin(), used.end(), 1) != static_cast<long>(n)) {
        points.clear();
        junctions.clear();
        return false;
    }
    return true;
}

bool OffsetLineToSide(const GeometryBuffer& line, double distance, bool left, ParallelCorner corner,
                      GeometryBuffer& out)
{
    out.clear();
    // Written as a negated test so that NaN fails too. The side comes from left, never from a
    // negative distance.
    if (!(distance > 0) || !std::isfinite(distance) || line.vertexCount() < 2) return false;
    geos::GeomPtr g = geos::toGeos(line);
    if (!g) return false;
    const int join = corner == ParallelCorner::Rounded   ? GEOSBUF_JOIN_ROUND
                     : corner == ParallelCorner::Beveled ? GEOSBUF_JOIN_BEVEL
                                                         : GEOSBUF_JOIN_MITRE;
    // The engine offsets to the left for a positive width.
    geos::GeomPtr r(GEOSOffsetCurve_r(geos::context(), g.get(), left ? distance : -distance, 8, join, 5.0));
    if (!r || GEOSisEmpty_r(geos::context(), r.get()) || !geos::fromGeos(r.get(), out) || out.isEmpty()) {
        out.clear();
        return false;
    }
    // Run the way the source runs (some engine versions give the right-hand
    // copy backwards).
    if (out.pathCount() == 1) {
        // The copy runs backwards when its last vertex is nearer the source's start than its first
        // one is. A tie leaves it alone, and so does a result of several paths, which reverseLine
        // cannot turn.
        const double sx = line.xy[0], sy = line.xy[1];
        const size_t last = out.vertexCount() - 1;
        if (parallelDistance2(out.xy[2 * last], out.xy[2 * last + 1], sx, sy) <
            parallelDistance2(out.xy[0], out.xy[1], sx, sy))
            reverseLine(out);
    }
    // The offset curve is flat: the copy takes the line's Z and M across.
    CarryVertexValues(line, out);
    return true;
}

void ParallelCopies(const GeometryBuffer& line, double distance, ParallelSide sides, ParallelCorner corner,
                    std::vector<GeometryBuffer>& out)
{
    out.clear();
    if (!(distance > 0)) return;
    const int mask = static_cast<int>(sides);
    GeometryBuffer copy;
    for (int k = 1; k <= 2; ++k) {
        // k doubles as the bit in ParallelSide: 1 is left, 2 is right, and Both (3) has the two
        // bits. A side without a result is skipped, so with Both a lone copy may be from either
        // side.
        if (!(mask & k)) continue;
        if (OffsetLineToSide(line, distance, k == 1, corner, copy)) out.push_back(copy);
    }
}

// Walks along the copy, closing a piece at each cut and starting the next from the same point.
// Junctions must ascend, as JoinLinesToChain gives them, because each search begins at the segment
// of the previous cut.
void CutCopyAtJunctions(const GeometryBuffer& copy, std::span<const WKSPoint> joined,
                        std::span<const uint32_t> junctions, std::vector<GeometryBuffer>& pieces)
{
    pieces.clear();
    if (copy.pathCount() != 1 || junctions.empty()) {
        if (!copy.isEmpty()) pieces.push_back(copy);
        return;
    }
    const uint32_t n = static_cast<uint32_t>(copy.vertexCount());
    std::vector<WKSPoint> current{{copy.xy[0], copy.xy[1]}};
    uint32_t seg = 0;  // the copy's segment the walk is on
    for (uint32_t j : junctions) {
        if (j >= joined.size()) continue;
        const WKSPoint p = joined[j];
        double best = -1, bestT = 0;
        uint32_t bestSeg = seg;
        // The copy passes the joint where it crosses the joint's bisector
        // (the mitre or inner corner, or the middle of a rounded corner); the
        // crossing nearest the joint counts.
        WKSPoint dir{0, 0};
        if (j > 0 && j + 1 < joined.size()) {
            const WKSPoint a = joined[j - 1], b = joined[j + 1];
            const double la = std::hypot(p.x - a.x, p.y - a.y), lb = std::hypot(b.x - p.x, b.y - p.y);
            if (la > 0 && lb > 0) {
                // The sum of the unit directions in and out, turned a quarter, is the bisector.
                // For (0,0), (10,0), (10,10) the sum is (1,1) and dir is (-1,1); a mitred left
                // copy at distance 2 has its corner at (8,2), met at t = 2.
                const double tx = (p.x - a.x) / la + (b.x - p.x) / lb, ty = (p.y - a.y) / la + (b.y - p.y) / lb;
                dir = {-ty, tx};
            }
        }
        if (dir.x != 0 || dir.y != 0) {
            for (uint32_t i = seg; i + 1 < n; ++i) {
                const WKSPoint c{copy.xy[2 * i], copy.xy[2 * i + 1]}, d{copy.xy[2 * i + 2], copy.xy[2 * i + 3]};
                double t = 0, u = 0;
                // t runs along the bisector and may have either sign, as the copy can lie on
                // either side; u must fall within the copy's segment.
                if (!CrossParameters(p, dir.x, dir.y, c, d, t, u) || u < 0 || u > 1) continue;
                if (best < 0 || std::fabs(t) < best) {
                    best = std::fabs(t);
                    bestT = u;
                    bestSeg = i;
                }
            }
        }
        // Without a crossing (a line that turns straight back), the copy's
        // point nearest the joint.
        const bool crossed = best >= 0;
        for (uint32_t i = seg; !crossed && i + 1 < n; ++i) {
            const double ax = copy.xy[2 * i], ay = copy.xy[2 * i + 1];
            const double dx = copy.xy[2 * i + 2] - ax, dy = copy.xy[2 * i + 3] - ay;
            const double len2 = dx * dx + dy * dy;
            // Clamping keeps the nearest point on the segment, and a segment of no length counts
            // as its start.
            const double t = std::clamp(len2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0.0, 0.0, 1.0);
            const double d = parallelDistance2(ax + t * dx, ay + t * dy, p.x, p.y);
            if (best < 0 || d < best) {
                best = d;
                bestT = t;
                bestSeg = i;
            }
        }
        // The copy's own vertices between the previous cut and this one belong to the piece being
        // closed.
        for (uint32_t i = seg + 1; i <= bestSeg; ++i) current.push_back({copy.xy[2 * i], copy.xy[2 * i + 1]});
        const double ax = copy.xy[2 * bestSeg], ay = copy.xy[2 * bestSeg + 1];
        const WKSPoint cut{ax + bestT * (copy.xy[2 * bestSeg + 2] - ax), ay + bestT * (copy.xy[2 * bestSeg + 3] - ay)};
        // A cut that falls exactly on the last vertex is not written twice.
        if (current.back().x != cut.x || current.back().y != cut.y) current.push_back(cut);
        // A cut on the piece's own starting point leaves one point, which makes no line; the walk
        // then carries on from it.
        if (current.size() >= 2) {
            pieces.push_back(LineThrough(current));
            current.clear();
            current.push_back(cut);
        }
        seg = bestSeg;
    }
    for (uint32_t i = seg + 1; i < n; ++i) {
        const WKSPoint v{copy.xy[2 * i], copy.xy[2 * i + 1]};
        if (current.back().x != v.x || current.back().y != v.y) current.push_back(v);
    }
    if (current.size() >= 2) pieces.push_back(LineThrough(current));
}

}  // namespace kv::engine
