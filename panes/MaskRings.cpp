/*
 * Builds and checks the rings a map frame is clipped to, and moves them when the map changes its
 * coordinate system. The mask is kept as two flat lists: the points of all rings one after the
 * other, and one count per ring that tells where the next one begins. The sign of a ring's area
 * gives its turn; validation uses it to run outer rings and holes opposite ways, and reprojection
 * to keep those turns. AppendMaskRing checks nothing itself, so a ring has to be checked before it
 * gets there.
 */
#include "panes/MaskRings.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace {
// The signed sum of the trapezoids under the edges: the area, above 0 for a
// clockwise ring with y up.
double clockwiseArea(const std::vector<WKSPoint>& p)
{
    // The ring must not be empty. The edge from the last point back to the first is added ahead of
    // the loop, so an open ring gives the same area as a closed one, where that term is 0. The
    // square (0,0), (0,2), (2,2), (2,0) gets 4 from its top edge and 0 from the other three:
    // clockwise.
    const size_t n = p.size();
    double s = (p[0].x - p[n - 1].x) * (p[0].y + p[n - 1].y) / 2;
    for (size_t i = 1; i < n; ++i) s += (p[i].x - p[i - 1].x) * (p[i].y + p[i - 1].y) / 2;
    return s;
}

void closeRing(std::vector<WKSPoint>& ring)
{
    if (ring.back().x != ring.front().x || ring.back().y != ring.front().y) ring.push_back(ring.front());
}

// A hole: the opposite turn of the outer ring.
bool makeHoleRing(std::vector<WKSPoint>& ring)
{
    if (!ValidateMaskRing(ring)) return false;
    // The ring is clockwise and closed by now, and a closed ring stays closed when reversed.
    std::reverse(ring.begin(), ring.end());
    return true;
}
}  // namespace

bool ValidateMaskRing(std::vector<WKSPoint>& ring)
{
    if (ring.size() < 3) return false;
    const double s = clockwiseArea(ring);
    // Written as a negation so that a NaN area, which compares false with everything, is refused
    // too. Both tests come before the ring is touched.
    if (!(std::fabs(s) > 0) || !std::isfinite(s)) return false;
    // Outer rings from other sources often run counter-clockwise: same area, turned round.
    if (s < 0) std::reverse(ring.begin(), ring.end());
    closeRing(ring);
    return true;
}

bool EnvelopeMaskRing(const WKSEnvelope& e, std::vector<WKSPoint>& ring)
{
    ring.clear();
    if (e.isEmpty()) return false;
    ring = {{e.minx, e.miny}, {e.minx, e.maxy}, {e.maxx, e.maxy}, {e.maxx, e.miny}, {e.minx, e.miny}};
    return ValidateMaskRing(ring);
}

void AppendMaskRing(const std::vector<WKSPoint>& ring, std::vector<MaskPoint>& points, std::vector<int32_t>& counts)
{
    for (const WKSPoint& p : ring) points.push_back({p.x, p.y});
    counts.push_back(int32_t(ring.size()));
}

bool AppendShapeMaskRings(IGeometry* shape, bool firstRingOnly, std::vector<MaskPoint>& points,
                          std::vector<int32_t>& counts)
{
    auto access = kv::com::query<IGeometryBuffer>(shape);
    if (!access) return false;
    const kv::engine::GeometryBuffer& b = access->buffer();
    // Rings are gathered here first, so that a false return leaves the caller's lists as they
    // were.
    std::vector<std::vector<WKSPoint>> rings;
    std::vector<WKSPoint> ring;
    for (size_t part = 0; part < b.partCount(); ++part) {
        for (uint32_t path = b.partBegin(part); path < b.partEnd(part); ++path) {
            ring.clear();
            for (uint32_t v = b.pathBegin(path); v < b.pathEnd(path); ++v) ring.push_back({b.xy[2 * v], b.xy[2 * v + 1]});
            const bool outer = path == b.partBegin(part);
            const bool ok = outer ? ValidateMaskRing(ring) : makeHoleRing(ring);
            // The shape stands or falls with its first ring; later flat rings are left out.
            if (rings.empty() && !ok) return false;
            if (ok) rings.push_back(ring);
            if (firstRingOnly) break;
        }
        if (firstRingOnly) break;
    }
    if (rings.empty()) return false;
    for (const auto& r : rings) AppendMaskRing(r, points, counts);
    return true;
}

void ReprojectDisplayConstraints(CMapFrameData& f, ISpatialReference* from, ISpatialReference* to)
{
    if (!from || !to) return;
    // Each extent is handled by itself: one that fails to project or comes out empty keeps its old
    // value, and the work goes on.
    for (ComPtr<IEnvelope>* e : {&f.FixedEnvelope, &f.UserDefinedFullExtent}) {
        if (!*e || (*e)->isEmpty()) continue;
        try {
            const WKSEnvelope b =
                kv::engine::makeEnvelope((*e)->xMin(), (*e)->yMin(), (*e)->xMax(), (*e)->yMax(), from)->project(to)->extent2D();
            if (!b.isEmpty()) *e = kv::engine::makeEnvelope(b.minx, b.miny, b.maxx, b.maxy, to);
        } catch (const kv::com::ComError&) {
        }
    }
    if (f.MaskPoints.empty()) return;
    kv::engine::GeometryBuffer points, out;
    points.type = kv::engine::GeometryType::MultiPoint;
    for (const MaskPoint& p : f.MaskPoints) {
        // One part per point keeps the projected vertices in step with MaskPoints, because the
        // rings are cut out again by index below.
        points.startPart(kv::engine::GeometryType::Point);
        points.addVertex(p.x, p.y);
        points.endPath();
    }
    points.finish();
    if (!kv::engine::ops::project(points, from, to, out) || out.vertexCount() != f.MaskPoints.size()) return;
    std::vector<MaskPoint> moved;
    std::vector<int32_t> counts;
    std::vector<WKSPoint> before, ring;
    size_t at = 0;
    for (int32_t n : f.MaskPointCounts) {
        // The test for small counts comes first, since a negative n would become huge as size_t.
        if (n < 3 || at + size_t(n) > out.vertexCount()) return;
        before.clear();
        ring.clear();
        for (size_t i = at; i < at + size_t(n); ++i) {
            before.push_back({f.MaskPoints[i].x, f.MaskPoints[i].y});
            ring.push_back({out.xy[2 * i], out.xy[2 * i + 1]});
        }
        at += size_t(n);
        // A ring keeps its turn (outer rings clockwise, holes the other way),
        // also where the new system mirrors the map; one that no longer
        // encloses an area leaves the mask as it was.
        const double was = clockwiseArea(before), is = clockwiseArea(ring);
        if (!(std::fabs(is) > 0) || !std::isfinite(is)) return;
        if ((was > 0) != (is > 0)) std::reverse(ring.begin(), ring.end());
        AppendMaskRing(ring, moved, counts);
    }
    // Reached only when every ring passed, so points and counts are replaced together and still
    // match.
    f.MaskPoints = std::move(moved);
    f.MaskPointCounts = std::move(counts);
}
