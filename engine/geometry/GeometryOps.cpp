/*
 * Runs relational tests, overlays and constructions on geometry buffers through GEOS, while area,
 * length and part handling work straight on the buffer arrays. On the GEOS path the inputs become
 * owned GEOS objects, the C function runs on the context from geos::context(), and the answer
 * comes back as a value or a refilled buffer. Failures there turn into ComError with GEOS's last
 * error text. Two-geometry operations take coordinates as they stand, so a geometry in another
 * system has to be brought into the common one first.
 */
#include "engine/geometry/GeometryOps.h"

#include <cmath>
#include <limits>

#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine::ops {

using kv::com::ComError;

namespace {

geos::GeomPtr need(const GeometryBuffer& b)
{
    geos::GeomPtr g = geos::toGeos(b);
    if (!g) throw ComError(E_INVALIDARG, IGeometryOperator::iid, "invalid geometry: " + geos::lastError());
    return g;
}

// Takes ownership of r at once, so it is freed on each way out, the throw included. Null means
// that GEOS failed; an empty geometry is a valid outcome that clears out and returns false.
bool result(GEOSGeometry* r, GeometryBuffer& out)
{
    geos::GeomPtr g(r);
    if (!g) throw ComError(E_FAIL, IGeometryOperator::iid, "geometry operation failed: " + geos::lastError());
    if (GEOSisEmpty_r(geos::context(), g.get())) {
        out.clear();
        return false;
    }
    return geos::fromGeos(g.get(), out);
}

// Sums the cross products of a triangle fan around the first vertex. Offsets from that vertex keep
// the products small when coordinates are large. The ring may be closed or not: the square (0,0)
// (2,0) (2,2) (0,2) (0,0) gives 4 + 4 + 0 = 8, halved to 4. The absolute value makes the result
// independent of winding.
double ringArea(const double* xy, uint32_t n)
{
    if (n < 3) return 0;
    double s = 0;
    const double x0 = xy[0], y0 = xy[1];
    for (uint32_t i = 1; i + 1 < n; ++i)
        s += (xy[2 * i] - x0) * (xy[2 * i + 3] - y0) - (xy[2 * i + 2] - x0) * (xy[2 * i + 1] - y0);
    return std::fabs(s) / 2;
}

}  // namespace

void otherInSystem(IGeometry* other, ISpatialReference* sr, GeometryBuffer& out, const IID& iid)
{
    if (!other) throw ComError(E_POINTER, iid, "no geometry given");
    if (!geometryToBuffer(other, out)) throw ComError(E_INVALIDARG, iid, "geometry of an unknown kind");
    if (!sr) return;
    auto otherSr = other->spatialReference();
    // An unknown system on either side leaves the coordinates as they are. The identity test comes
    // first and spares the isSame call when both hold the same object.
    if (!otherSr || kv::com::sameObject(otherSr, kv::com::ComPtr<ISpatialReference>(sr)) || otherSr->isSame(sr)) return;
    GeometryBuffer projected;
    if (!project(out, otherSr.get(), sr, projected))
        throw ComError(E_FAIL, iid, "the geometry could not be projected into the common system");
    out = std::move(projected);
}

bool predicateAnswer(char c)
{
    if (c == 2) throw ComError(E_FAIL, ISpatialRelation::iid, "relational test failed: " + geos::lastError());
    return c == 1;
}

std::string checkedPattern(const std::string& pattern)
{
    // Lower-case t and f are accepted here and raised below, so "t*f**f***" reaches GEOS as
    // "T*F**F***".
    if (pattern.size() != 9 || pattern.find_first_not_of("TF*012tf") != std::string::npos)
        throw ComError(E_INVALIDARG, ISpatialRelation2::iid, "not a DE-9IM pattern: " + pattern);
    return kv::com::asciiUppered(pattern);
}

bool relation(const GeometryBuffer& a, const GeometryBuffer& b, Relation r)
{
    auto h = geos::context();
    auto ga = need(a), gb = need(b);
    switch (r) {
    // Has to be settled before asking GEOS: equality in DE-9IM terms requires the interiors to
    // meet, and empty geometries have none.
    case Relation::Equals:
        // Two empty geometries are equal.
        if (GEOSisEmpty_r(h, ga.get()) && GEOSisEmpty_r(h, gb.get())) return true;
        return predicateAnswer(GEOSEquals_r(h, ga.get(), gb.get()));
    case Relation::Touches: return predicateAnswer(GEOSTouches_r(h, ga.get(), gb.get()));
    case Relation::Contains: return predicateAnswer(GEOSContains_r(h, ga.get(), gb.get()));
    case Relation::Within: return predicateAnswer(GEOSWithin_r(h, ga.get(), gb.get()));
    case Relation::Disjoint: return predicateAnswer(GEOSDisjoint_r(h, ga.get(), gb.get()));
    case Relation::Crosses: return predicateAnswer(GEOSCrosses_r(h, ga.get(), gb.get()));
    case Relation::Overlaps: return predicateAnswer(GEOSOverlaps_r(h, ga.get(), gb.get()));
    case Relation::Intersects: return predicateAnswer(GEOSIntersects_r(h, ga.get(), gb.get()));
    }
    return false;
}

bool relatePattern(const GeometryBuffer& a, const GeometryBuffer& b, const std::string& pattern)
{
    const std::string upper = checkedPattern(pattern);
    auto ga = need(a), gb = need(b);
    return predicateAnswer(GEOSRelatePattern_r(geos::context(), ga.get(), gb.get(), upper.c_str()));
}

std::string relateMatrix(const GeometryBuffer& a, const GeometryBuffer& b)
{
    auto h = geos::context();
    auto ga = need(a), gb = need(b);
    char* m = GEOSRelate_r(h, ga.get(), gb.get());
    if (!m) throw ComError(E_FAIL, ISpatialRelation2::iid, "relate failed: " + geos::lastError());
    // The matrix text belongs to GEOS's allocator, so it is copied before being released with
    // GEOSFree_r.
    std::string s = m;
    GEOSFree_r(h, m);
    return s;
}

bool overlay(const GeometryBuffer& a, const GeometryBuffer& b, Overlay op, GeometryBuffer& out)
{
    auto h = geos::context();
    auto ga = need(a), gb = need(b);
    // Operand order matters for Difference, which keeps what lies in a but not in b.
    switch (op) {
    case Overlay::Intersection: return result(GEOSIntersection_r(h, ga.get(), gb.get()), out);
    case Overlay::Union: return result(GEOSUnion_r(h, ga.get(), gb.get()), out);
    case Overlay::Difference: return result(GEOSDifference_r(h, ga.get(), gb.get()), out);
    case Overlay::SymmetricDifference: return result(GEOSSymDifference_r(h, ga.get(), gb.get()), out);
    }
    return false;
}

bool buffer(const GeometryBuffer& a, double distance, int quadrantSegments, GeometryBuffer& out)
{
    if (!std::isfinite(distance)) throw ComError(E_INVALIDARG, IGeometryOperator::iid, "buffer distance is not a number");
    auto g = need(a);
    // A segment count of zero or less falls back to 8 per quarter circle, or 32 for a full circle
    // around a point. A negative distance shrinks polygons and may leave nothing, which returns
    // false.
    return result(GEOSBuffer_r(geos::context(), g.get(), distance, quadrantSegments > 0 ? quadrantSegments : 8), out);
}

bool convexHull(const GeometryBuffer& a, GeometryBuffer& out)
{
    auto g = need(a);
    return result(GEOSConvexHull_r(geos::context(), g.get()), out);
}

bool boundary(const GeometryBuffer& a, GeometryBuffer& out)
{
    auto g = need(a);
    return result(GEOSBoundary_r(geos::context(), g.get()), out);
}

bool simplify(const GeometryBuffer& a, double tolerance, GeometryBuffer& out)
{
    auto g = need(a);
    return result(GEOSTopologyPreserveSimplify_r(geos::context(), g.get(), tolerance), out);
}

bool centroid(const GeometryBuffer& a, GeometryBuffer& out)
{
    // An empty input returns before any conversion and leaves out untouched, so callers must go by
    // the return value.
    if (a.isEmpty()) return false;
    auto g = need(a);
    return result(GEOSGetCentroid_r(geos::context(), g.get()), out);
}

bool pointOnSurface(const GeometryBuffer& a, GeometryBuffer& out)
{
    if (a.isEmpty()) return false;
    auto g = need(a);
    return result(GEOSPointOnSurface_r(geos::context(), g.get()), out);
}

double distance(const GeometryBuffer& a, const GeometryBuffer& b)
{
    auto ga = need(a), gb = need(b);
    double d = 0;
    // GEOS returns 0 on failure and delivers the distance through d, so a distance of zero is not
    // mistaken for an error.
    if (!GEOSDistance_r(geos::context(), ga.get(), gb.get(), &d))
        throw ComError(E_FAIL, IGeometryOperator::iid, "distance failed: " + geos::lastError());
    return d;
}

bool isSimple(const GeometryBuffer& a)
{
    auto g = need(a);
    return predicateAnswer(GEOSisSimple_r(geos::context(), g.get()));
}

double area(const GeometryBuffer& a)
{
    double total = 0;
    for (size_t p = 0; p < a.partCount(); ++p) {
        if (a.partType[p] != GeometryType::Polygon) continue;
        for (uint32_t r = a.partBegin(p); r < a.partEnd(p); ++r) {
            const double ar = ringArea(a.xy.data() + 2 * size_t(a.pathBegin(r)), a.pathEnd(r) - a.pathBegin(r));
            // The first ring of a part is its shell and later rings are holes. As ringArea is
            // unsigned, the sign comes from position alone: a 10 by 10 shell with a 2 by 2 hole
            // gives 100 - 4 = 96.
            total += r == a.partBegin(p) ? ar : -ar;
        }
    }
    return total;
}

double length(const GeometryBuffer& a)
{
    double total = 0;
    for (size_t p = 0; p < a.partCount(); ++p) {
        if (a.partType[p] == GeometryType::Point) continue;
        for (uint32_t r = a.partBegin(p); r < a.partEnd(p); ++r)
            for (uint32_t i = a.pathBegin(r) + 1; i < a.pathEnd(r); ++i)
                total += std::hypot(a.xy[2 * i] - a.xy[2 * i - 2], a.xy[2 * i + 1] - a.xy[2 * i - 1]);
    }
    return total;
}

bool project(const GeometryBuffer& a, ISpatialReference* from, ISpatialReference* to, GeometryBuffer& out)
{
    // The copy carries over structure, Z and M; only the interleaved x,y pairs are then
    // transformed in place.
    out = a;
    if (a.isEmpty()) return true;
    auto t = makeCoordinateTransformer();
    t->setSource(from);
    t->setTarget(to);
    if (t->transform(static_cast<int32_t>(out.vertexCount()), out.xy.data()) != 0) {
        out.clear();
        return false;
    }
    return true;
}

// The index must be below partCount, as it is not checked, and out must not be a, because out is
// cleared before a is read.
void extractPart(const GeometryBuffer& a, size_t part, GeometryBuffer& out)
{
    out.clear();
    out.type = a.partType[part];
    out.hasZ = a.hasZ;
    out.hasM = a.hasM;
    out.pathStart.push_back(0);
    out.startPart(out.type);
    for (uint32_t r = a.partBegin(part); r < a.partEnd(part); ++r) {
        for (uint32_t i = a.pathBegin(r); i < a.pathEnd(r); ++i)
            out.addVertex(a.xy[2 * i], a.xy[2 * i + 1], a.hasZ ? a.z[i] : 0, a.hasM ? a.m[i] : 0);
        out.endPath();
    }
    out.finish();
}

// Here member must be a different buffer from a, whose arrays change while member is being read.
void appendParts(GeometryBuffer& a, const GeometryBuffer& member)
{
    if (!a.partStart.empty()) a.partStart.pop_back();  // reopen the part list
    if (a.pathStart.empty()) a.pathStart.push_back(0);
    // A missing M becomes NaN, which stays distinct from a real measure of 0, whereas a missing Z
    // becomes 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t p = 0; p < member.partCount(); ++p) {
        a.startPart(member.partType[p]);
        for (uint32_t r = member.partBegin(p); r < member.partEnd(p); ++r) {
            for (uint32_t i = member.pathBegin(r); i < member.pathEnd(r); ++i)
                a.addVertex(member.xy[2 * i], member.xy[2 * i + 1], member.hasZ ? member.z[i] : 0,
                            member.hasM ? member.m[i] : nan);
            a.endPath();
        }
    }
    a.finish();
}

}  // namespace kv::engine::ops
