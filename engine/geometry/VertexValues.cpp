/*
 * Refills the Z and M of a computed shape from the shapes it was made of. The vertices of the
 * sources are gathered into one list sorted by X and Y, and each result vertex is looked up there
 * by its exact place. A vertex without a match goes through a scan over the source segments
 * instead. The new values are built in separate arrays and moved into the result last, so its own
 * Z stays readable until the loop ends.
 */
#include "engine/geometry/VertexValues.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace kv::engine {

namespace {

struct KnownVertex {
    double x = 0, y = 0, z = 0, m = 0;
};

// Z and M stay out of the order, so vertices at one place compare equal. The stable sort then
// keeps them in source order, and lower_bound finds the one from the earliest source.
bool placeBefore(const KnownVertex& a, const KnownVertex& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }

double valueAt(const std::vector<double>& values, bool has, size_t i) { return has ? values[i] : 0.0; }

// The values at (x, y) interpolated along the nearest segment of the sources.
KnownVertex nearestValues(std::span<const GeometryBuffer* const> sources, double x, double y)
{
    KnownVertex best{x, y, 0, 0};
    double bestD2 = std::numeric_limits<double>::infinity();
    for (const GeometryBuffer* s : sources) {
        if (!s) continue;
        for (size_t p = 0; p < s->pathCount(); ++p) {
            const uint32_t b = s->pathBegin(p), e = s->pathEnd(p);
            for (uint32_t i = b; i < e; ++i) {
                // The last vertex of a path is paired with itself. That segment of no length gives
                // t = 0, so a path of a single point is a candidate too.
                const uint32_t j = i + 1 < e ? i + 1 : i;
                const double ax = s->xy[2 * i], ay = s->xy[2 * i + 1];
                const double dx = s->xy[2 * j] - ax, dy = s->xy[2 * j + 1] - ay;
                const double len2 = dx * dx + dy * dy;
                double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double px = ax + t * dx - x, py = ay + t * dy - y;
                const double d2 = px * px + py * py;
                if (d2 >= bestD2) continue;
                bestD2 = d2;
                const double z0 = valueAt(s->z, s->hasZ, i), z1 = valueAt(s->z, s->hasZ, j);
                const double m0 = valueAt(s->m, s->hasM, i), m1 = valueAt(s->m, s->hasM, j);
                // For a segment from (0, 0) to (10, 0) with Z 0 and 5, the point (4, 1) gives t =
                // 0.4, a squared distance of 1 and Z = 2.
                best.z = z0 + t * (z1 - z0);
                best.m = m0 + t * (m1 - m0);
                if (j == i) break;
            }
        }
    }
    return best;
}

}  // namespace

void CarryVertexValues(std::span<const GeometryBuffer* const> sources, GeometryBuffer& result)
{
    bool withZ = false, withM = false;
    for (const GeometryBuffer* s : sources)
        if (s) {
            withZ = withZ || s->hasZ;
            withM = withM || s->hasM;
        }
    if (!withZ && !withM) return;
    std::vector<KnownVertex> known;
    for (const GeometryBuffer* s : sources)
        if (s)
            for (size_t i = 0; i < s->vertexCount(); ++i)
                known.push_back({s->xy[2 * i], s->xy[2 * i + 1], valueAt(s->z, s->hasZ, i), valueAt(s->m, s->hasM, i)});
    std::stable_sort(known.begin(), known.end(), placeBefore);
    const bool engineZ = result.hasZ;
    const size_t n = result.vertexCount();
    std::vector<double> zs(n), ms(n);
    for (size_t v = 0; v < n; ++v) {
        const KnownVertex here{result.xy[2 * v], result.xy[2 * v + 1], 0, 0};
        auto at = std::lower_bound(known.begin(), known.end(), here, placeBefore);
        const bool matched = at != known.end() && at->x == here.x && at->y == here.y;
        const KnownVertex values = matched ? *at : nearestValues(sources, here.x, here.y);
        zs[v] = !matched && engineZ ? result.z[v] : values.z;
        ms[v] = values.m;
    }
    // A dimension that no source carries is left as it is in the result, so sources with M alone
    // do not disturb a Z the engine computed.
    if (withZ) {
        result.hasZ = true;
        result.z = std::move(zs);
    }
    if (withM) {
        result.hasM = true;
        result.m = std::move(ms);
    }
}

void CarryVertexValues(const GeometryBuffer& source, GeometryBuffer& result)
{
    const GeometryBuffer* one[] = {&source};
    CarryVertexValues(one, result);
}

}  // namespace kv::engine
