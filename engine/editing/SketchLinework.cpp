/*
 * Turns geometry buffers into plain vertex runs, measures, cuts and intersects those runs, and
 * writes results back into buffers. Distances along a path tie the functions together:
 * locateOnPath and pathMeetings produce them, counted from the first vertex, and pointAlong,
 * subPath and ringSection turn them back into vertices. Lengths use x and y alone, while Z and M
 * are carried along by linear interpolation. No state is kept between calls.
 */
#include "engine/editing/SketchLinework.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace kv::engine {

namespace {

double segmentLength(const PathVertex& a, const PathVertex& b) { return std::hypot(b.x - a.x, b.y - a.y); }

PathVertex lerpVertex(const PathVertex& a, const PathVertex& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.m + (b.m - a.m) * t};
}

// Exact comparison without tolerance; vertices that differ only in Z or M count as the same place.
bool sameXy(const PathVertex& a, const PathVertex& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

VertexPath pathAt(const GeometryBuffer& b, size_t i)
{
    VertexPath p;
    // Coordinates lie as x, y pairs in one flat array, so vertex v starts at 2 * v. The z and m
    // arrays are read only when their flag is set.
    for (uint32_t v = b.pathBegin(i); v < b.pathEnd(i); ++v)
        p.push_back({b.xy[2 * v], b.xy[2 * v + 1], b.hasZ ? b.z[v] : 0.0, b.hasM ? b.m[v] : 0.0});
    return p;
}

std::vector<VertexPath> pathsOf(const GeometryBuffer& b)
{
    std::vector<VertexPath> out;
    for (size_t i = 0; i < b.pathCount(); ++i) out.push_back(pathAt(b, i));
    return out;
}

double pathLength(const VertexPath& p)
{
    double len = 0;
    for (size_t i = 1; i < p.size(); ++i) len += segmentLength(p[i - 1], p[i]);
    return len;
}

double locateOnPath(const VertexPath& p, double x, double y, double* dist)
{
    double best = std::numeric_limits<double>::infinity(), at = 0, run = 0;
    if (p.size() == 1) best = std::hypot(p[0].x - x, p[0].y - y);
    for (size_t i = 1; i < p.size(); ++i) {
        const PathVertex& a = p[i - 1];
        const PathVertex& b = p[i];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // The projection is clamped to the segment; a zero-length segment is measured from its
        // start. On (0,0), (10,0), (10,10) the point (12,4) gives t = 0.4 on the second segment,
        // so the result is 10 + 4 = 14 with dist 2.
        const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(a.x + t * dx - x, a.y + t * dy - y);
        const double len = std::sqrt(len2);
        // Strictly nearer, so the earliest of equally near places is kept. An empty path never
        // gets here and reports an infinite distance at 0.
        if (d < best) {
            best = d;
            at = run + t * len;
        }
        run += len;
    }
    if (dist) *dist = best;
    return at;
}

PathVertex pointAlong(const VertexPath& p, double d)
{
    if (p.empty()) return {};
    if (d <= 0) return p.front();
    double run = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        const double len = segmentLength(p[i - 1], p[i]);
        // The first segment that reaches d holds the point: 14 on (0,0), (10,0), (10,10) passes
        // the first with run 10, then takes fraction 0.4 of the second, giving (10,4).
        if (run + len >= d) return lerpVertex(p[i - 1], p[i], len > 0 ? (d - run) / len : 0.0);
        run += len;
    }
    return p.back();
}

VertexPath subPath(const VertexPath& p, double a, double b)
{
    VertexPath out;
    if (p.empty()) return out;
    out.push_back(pointAlong(p, a));
    double run = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        run += segmentLength(p[i - 1], p[i]);
        // Only vertices strictly inside the section are copied, since its two ends come from
        // pointAlong. From 4 to 14 on the path (0,0), (10,0), (10,10) this yields (4,0), (10,0),
        // (10,4).
        if (run > a && run < b && !sameXy(out.back(), p[i])) out.push_back(p[i]);
    }
    const PathVertex end = pointAlong(p, b);
    // A section of no length still gets a second vertex, so a non-empty path yields at least two.
    if (!sameXy(out.back(), end) || out.size() == 1) out.push_back(end);
    return out;
}

VertexPath ringSection(const VertexPath& ring, double a, double b)
{
    if (a <= b) return subPath(ring, a, b);
    // Needs the ring's closing vertex: the first piece ends on it, the second starts at the same
    // place, and appendPath merges the two. On a square of side 10 starting at (0,0) towards
    // (10,0), going from 35 to 5 gives (0,5), (0,0), (5,0).
    VertexPath out = subPath(ring, a, pathLength(ring));
    appendPath(out, subPath(ring, 0, b));
    return out;
}

void appendPath(VertexPath& p, const VertexPath& q)
{
    for (size_t i = 0; i < q.size(); ++i)
        if (i > 0 || p.empty() || !sameXy(p.back(), q[i])) p.push_back(q[i]);
}

VertexPath reversedPath(const VertexPath& p) { return VertexPath(p.rbegin(), p.rend()); }

// Tests each segment of a against each segment of b, so the cost grows with the product of their
// vertex counts.
std::vector<PathMeeting> pathMeetings(const VertexPath& a, const VertexPath& b)
{
    std::vector<PathMeeting> out;
    double runA = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        const PathVertex& p0 = a[i - 1];
        const PathVertex& p1 = a[i];
        const double lenA = segmentLength(p0, p1);
        const double rx = p1.x - p0.x, ry = p1.y - p0.y;
        double runB = 0;
        for (size_t k = 1; k < b.size(); ++k) {
            const PathVertex& q0 = b[k - 1];
            const PathVertex& q1 = b[k];
            const double lenB = segmentLength(q0, q1);
            const double sx = q1.x - q0.x, sy = q1.y - q0.y;
            const double denom = rx * sy - ry * sx;
            const double qpx = q0.x - p0.x, qpy = q0.y - p0.y;
            const double scale = std::max({std::fabs(rx), std::fabs(ry), std::fabs(sx), std::fabs(sy), 1e-300});
            // The cross product grows with both segment lengths, so the parallel test is relative
            // to the squared largest extent and works alike for small and large coordinates.
            if (std::fabs(denom) > 1e-12 * scale * scale) {
                // Fractions along the two segments. For (0,0)-(10,0) and (4,-2)-(4,6), denom is
                // 80, t = 32 / 80 = 0.4 and u = 20 / 80 = 0.25, so the meeting lies 4 along a and
                // 2 along b.
                const double t = (qpx * sy - qpy * sx) / denom;
                const double u = (qpx * ry - qpy * rx) / denom;
                constexpr double eps = 1e-9;
                // The slack accepts meetings at segment ends that rounding puts just outside; the
                // clamp then keeps the distances within the segment.
                if (t >= -eps && t <= 1 + eps && u >= -eps && u <= 1 + eps) {
                    const double tc = std::clamp(t, 0.0, 1.0), uc = std::clamp(u, 0.0, 1.0);
                    out.push_back({runA + tc * lenA, runB + uc * lenB, lerpVertex(p0, p1, tc)});
                }
            } else if (std::fabs(qpx * ry - qpy * rx) <= 1e-12 * scale * scale && lenA > 0) {
                // Collinear: the ends of the overlap.
                const double t0 = (qpx * rx + qpy * ry) / (lenA * lenA);
                const double t1 = ((q1.x - p0.x) * rx + (q1.y - p0.y) * ry) / (lenA * lenA);
                // t0 and t1 place b's ends as fractions of a's segment. With a from 0 to 10 and b
                // running back from 15 to 5 they are 1.5 and 0.5, so the overlap is 0.5 to 1. When
                // only one point is shared, lo equals hi and the doubled meeting is merged below.
                const double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(1.0, std::max(t0, t1));
                if (lo <= hi)
                    for (double t : {lo, hi}) {
                        const PathVertex at = lerpVertex(p0, p1, t);
                        out.push_back({runA + t * lenA, runB + segmentLength(q0, at), at});
                    }
            }
            runB += lenB;
        }
        runA += lenA;
    }
    std::sort(out.begin(), out.end(), [](const PathMeeting& l, const PathMeeting& r) { return l.alongA < r.alongA; });
    // A meeting at a shared vertex is found on both segments: once is enough.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const PathMeeting& l, const PathMeeting& r) {
                              // Both distances must agree, because one place on a can be met at
                              // different distances along b, as at the start and end of a closed
                              // ring. The tolerance is absolute up to a distance of 1 and relative
                              // beyond it.
                              return std::fabs(l.alongA - r.alongA) <= 1e-9 * std::max(1.0, std::fabs(l.alongA)) &&
                                     std::fabs(l.alongB - r.alongB) <= 1e-9 * std::max(1.0, std::fabs(l.alongB));
                          }),
              out.end());
    return out;
}

void takeOrdinatesFrom(GeometryBuffer& shape, const GeometryBuffer& source)
{
    if (!shape.hasZ && !shape.hasM) return;
    // Keyed by exact coordinates. emplace keeps the first entry, so where source vertices share a
    // place the earlier one supplies the values.
    std::map<std::pair<double, double>, std::pair<double, double>> known;
    for (size_t v = 0; v < source.vertexCount(); ++v)
        known.emplace(std::make_pair(source.xy[2 * v], source.xy[2 * v + 1]),
                      std::make_pair(source.hasZ ? source.z[v] : 0.0, source.hasM ? source.m[v] : 0.0));
    const std::vector<VertexPath> paths = pathsOf(source);
    if (shape.hasZ) shape.z.resize(shape.vertexCount(), 0.0);
    if (shape.hasM) shape.m.resize(shape.vertexCount(), 0.0);
    for (size_t v = 0; v < shape.vertexCount(); ++v) {
        const double x = shape.xy[2 * v], y = shape.xy[2 * v + 1];
        double z = 0, m = 0;
        if (auto it = known.find({x, y}); it != known.end()) {
            z = it->second.first;
            m = it->second.second;
        } else {
            double best = std::numeric_limits<double>::infinity();
            for (const VertexPath& p : paths) {
                double d = 0;
                const double along = locateOnPath(p, x, y, &d);
                if (d < best) {
                    best = d;
                    const PathVertex at = pointAlong(p, along);
                    z = at.z;
                    m = at.m;
                }
            }
        }
        // Without Z in the source the shape keeps the Z it has, whereas M is set to zero when the
        // source has none.
        if (shape.hasZ && source.hasZ) shape.z[v] = z;
        if (shape.hasM) shape.m[v] = source.hasM ? m : 0.0;
    }
}

void linesToBuffer(const std::vector<VertexPath>& lines, bool hasZ, bool hasM, GeometryBuffer& out)
{
    out.clear();
    out.hasZ = hasZ;
    out.hasM = hasM;
    // An empty list also becomes a MultiLineString, one without parts.
    out.type = lines.size() == 1 ? GeometryType::LineString : GeometryType::MultiLineString;
    for (const VertexPath& line : lines) {
        out.startPart(GeometryType::LineString);
        for (const PathVertex& v : line) out.addVertex(v.x, v.y, v.z, v.m);
        out.endPath();
    }
    out.finish();
}

// i counts paths through the whole geometry, not within a part; an index beyond the last path
// gives a plain copy. in and out must be different buffers, because out is rewritten while in is
// still being read.
void replacePath(const GeometryBuffer& in, size_t i, const VertexPath& with, GeometryBuffer& out)
{
    out.clear();
    out.type = in.type;
    out.hasZ = in.hasZ;
    out.hasM = in.hasM;
    for (size_t part = 0; part < in.partCount(); ++part) {
        out.startPart(in.partType[part]);
        for (uint32_t path = in.partBegin(part); path < in.partEnd(part); ++path) {
            if (path == i) {
                for (const PathVertex& v : with) out.addVertex(v.x, v.y, v.z, v.m);
                if (in.partType[part] == GeometryType::Polygon && !with.empty() && !sameXy(with.front(), with.back()))
                    out.addVertex(with.front().x, with.front().y, with.front().z, with.front().m);
            } else {
                for (uint32_t v = in.pathBegin(path); v < in.pathEnd(path); ++v)
                    out.addVertex(in.xy[2 * v], in.xy[2 * v + 1], in.hasZ ? in.z[v] : 0.0, in.hasM ? in.m[v] : 0.0);
            }
            out.endPath();
        }
    }
    out.finish();
}

}  // namespace kv::engine
