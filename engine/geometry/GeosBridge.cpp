/*
 * Converts between the flat GeometryBuffer and GEOS geometry objects, and rebuilds GEOS geometries
 * from their coordinates. toGeos builds one GEOS object per part through makePart and makeSeq,
 * then wraps them in a collection when the type calls for one. fromGeos goes the other way:
 * copyGeom walks the object and copySeq appends each coordinate run as a path. All of them work
 * through the calling thread's context, whose error handler records the text that lastError
 * returns. Raw GEOS pointers are owned by hand until a create call takes them over, so the failure
 * paths destroy whatever was already built.
 */
#include "engine/geometry/GeosBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <cstdio>
#include <vector>

namespace kv::engine::geos {

namespace {

// Formats into a fixed buffer, so a message longer than 511 characters is cut off rather than
// overflowing.
void onMessage(const char* fmt, va_list ap, std::string& into)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    into = buf;
}

// Nothing here clears this after a success, so the text is meaningful only right after a failed
// call on the same thread.
thread_local std::string t_lastError;

void errorHandler(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    onMessage(fmt, ap, t_lastError);
    va_end(ap);
}

// Notices are dropped so that they cannot overwrite the last error text.
void noticeHandler(const char*, ...) {}

// Ties a GEOS handle to the life of its thread: it is made with the first context() call there and
// finished when the thread ends.
struct ThreadContext {
    GEOSContextHandle_t h = GEOS_init_r();
    ThreadContext()
    {
        GEOSContext_setErrorHandler_r(h, errorHandler);
        GEOSContext_setNoticeHandler_r(h, noticeHandler);
    }
    ~ThreadContext() { GEOS_finish_r(h); }
};

// Copies vertices v0 up to but not including v1 into a new sequence, which the caller must hand to
// a GEOS create call or destroy. Plain XY is already laid out as GEOS wants it and is copied
// straight from the buffer.
GEOSCoordSequence* makeSeq(const GeometryBuffer& b, uint32_t v0, uint32_t v1)
{
    GEOSContextHandle_t h = context();
    const unsigned n = v1 - v0;
    if (!b.hasZ && !b.hasM) return GEOSCoordSeq_copyFromBuffer_r(h, b.xy.data() + 2 * size_t(v0), n, 0, 0);
    // Z and M live in separate arrays, so they are interleaved here first. The scratch vector is
    // kept per thread to avoid an allocation for each path.
    thread_local std::vector<double> scratch;
    const int dims = 2 + (b.hasZ ? 1 : 0) + (b.hasM ? 1 : 0);
    scratch.resize(size_t(n) * dims);
    for (unsigned i = 0; i < n; ++i) {
        // With both Z and M, dims is 4 and vertex 2 starts at slot 8; with M alone, dims is 3 and
        // M takes slot 2, directly after Y.
        double* d = scratch.data() + size_t(i) * dims;
        d[0] = b.xy[2 * size_t(v0 + i)];
        d[1] = b.xy[2 * size_t(v0 + i) + 1];
        int k = 2;
        if (b.hasZ) d[k++] = b.z[v0 + i];
        if (b.hasM) d[k++] = b.m[v0 + i];
    }
    return GEOSCoordSeq_copyFromBuffer_r(h, scratch.data(), n, b.hasZ, b.hasM);
}

// Builds one simple geometry from a part's paths, p0 up to but not including p1. The create calls
// take ownership of the sequences passed to them. Returns null when GEOS refuses a path or the
// part's type is not a simple one.
GEOSGeometry* makePart(const GeometryBuffer& b, size_t part)
{
    GEOSContextHandle_t h = context();
    const uint32_t p0 = b.partBegin(part), p1 = b.partEnd(part);
    switch (b.partType[part]) {
    case GeometryType::Point:
        // An empty point may have no path or a path without vertices; copyGeom produces the second
        // form.
        if (p1 == p0 || b.pathEnd(p0) == b.pathBegin(p0)) return GEOSGeom_createEmptyPoint_r(h);
        return GEOSGeom_createPoint_r(h, makeSeq(b, b.pathBegin(p0), b.pathBegin(p0) + 1));
    case GeometryType::LineString:
        if (p1 == p0) return GEOSGeom_createEmptyLineString_r(h);
        return GEOSGeom_createLineString_r(h, makeSeq(b, b.pathBegin(p0), b.pathEnd(p0)));
    case GeometryType::Polygon: {
        if (p1 == p0) return GEOSGeom_createEmptyPolygon_r(h);
        // The first path is the shell and the rest are holes. A ring that GEOS rejects, such as an
        // unclosed one, comes back null.
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, makeSeq(b, b.pathBegin(p0), b.pathEnd(p0)));
        if (!shell) return nullptr;
        std::vector<GEOSGeometry*> holes;
        holes.reserve(p1 - p0 - 1);
        for (uint32_t r = p0 + 1; r < p1; ++r) {
            GEOSGeometry* hole = GEOSGeom_createLinearRing_r(h, makeSeq(b, b.pathBegin(r), b.pathEnd(r)));
            if (!hole) {
                // The polygon that would have owned the shell and the finished holes is never
                // made, so they are released here.
                GEOSGeom_destroy_r(h, shell);
                for (auto* x : holes) GEOSGeom_destroy_r(h, x);
                return nullptr;
            }
            holes.push_back(hole);
        }
        return GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size()));
    }
    default:
        return nullptr;
    }
}

int collectionTypeId(GeometryType t)
{
    switch (t) {
    case GeometryType::MultiPoint: return GEOS_MULTIPOINT;
    case GeometryType::MultiLineString: return GEOS_MULTILINESTRING;
    case GeometryType::MultiPolygon: return GEOS_MULTIPOLYGON;
    default: return GEOS_GEOMETRYCOLLECTION;
    }
}

// Appends the sequence as one path. The base index is taken before xy grows: with 5 vertices
// present and 4 arriving, xy becomes 18 doubles and the copy starts at index 10.
void copySeq(const GEOSCoordSequence* s, GeometryBuffer& out)
{
    GEOSContextHandle_t h = context();
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, s, &n);
    const size_t base = out.vertexCount();
    out.xy.resize((base + n) * 2);
    if (n) GEOSCoordSeq_copyToBuffer_r(h, s, out.xy.data() + base * 2, 0, 0);
    if (out.hasZ) {
        out.z.resize(base + n);
        for (unsigned i = 0; i < n; ++i) {
            double v = 0;
            GEOSCoordSeq_getZ_r(h, s, i, &v);
            // A vertex without a Z comes out of GEOS as NaN and is stored as 0.
            out.z[base + i] = std::isnan(v) ? 0.0 : v;
        }
    }
    if (out.hasM) out.m.resize(base + n, std::numeric_limits<double>::quiet_NaN());
    out.endPath();
}

// Appends g to the buffer as parts. Nested collections are flattened, because the recursion starts
// parts only for simple members. Nesting deeper than 32 levels below the top fails, and out may
// then hold a partial result that fromGeos clears.
bool copyGeom(const GEOSGeometry* g, GeometryBuffer& out, int depth)
{
    GEOSContextHandle_t h = context();
    if (depth > 32) return false;
    switch (GEOSGeomTypeId_r(h, g)) {
    case GEOS_POINT:
        out.startPart(GeometryType::Point);
        if (GEOSisEmpty_r(h, g))
            out.endPath();
        else
            copySeq(GEOSGeom_getCoordSeq_r(h, g), out);
        return true;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
        out.startPart(GeometryType::LineString);
        copySeq(GEOSGeom_getCoordSeq_r(h, g), out);
        return true;
    case GEOS_POLYGON: {
        out.startPart(GeometryType::Polygon);
        // An empty polygon member remains as a part with no paths, which makePart turns back into
        // an empty polygon.
        if (GEOSisEmpty_r(h, g)) return true;
        copySeq(GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, g)), out);
        const int holes = GEOSGetNumInteriorRings_r(h, g);
        for (int i = 0; i < holes; ++i) copySeq(GEOSGeom_getCoordSeq_r(h, GEOSGetInteriorRingN_r(h, g, i)), out);
        return true;
    }
    default: {
        const int n = GEOSGetNumGeometries_r(h, g);
        for (int i = 0; i < n; ++i)
            if (!copyGeom(GEOSGetGeometryN_r(h, g, i), out, depth + 1)) return false;
        return true;
    }
    }
}

}  // namespace

GEOSContextHandle_t context()
{
    thread_local ThreadContext ctx;
    return ctx.h;
}

std::string lastError() { return t_lastError; }

// Simple types use part 0 only, or give an empty geometry when there is none; the other types wrap
// every part, so zero parts give an empty collection of that type.
GeomPtr toGeos(const GeometryBuffer& b)
{
    GEOSContextHandle_t h = context();
    const size_t parts = b.partCount();
    switch (b.type) {
    case GeometryType::Point:
        return GeomPtr(parts ? makePart(b, 0) : GEOSGeom_createEmptyPoint_r(h));
    case GeometryType::LineString:
        return GeomPtr(parts ? makePart(b, 0) : GEOSGeom_createEmptyLineString_r(h));
    case GeometryType::Polygon:
        return GeomPtr(parts ? makePart(b, 0) : GEOSGeom_createEmptyPolygon_r(h));
    case GeometryType::Unknown:
        return GeomPtr(GEOSGeom_createEmptyPoint_r(h));
    default: {
        std::vector<GEOSGeometry*> members;
        members.reserve(parts);
        for (size_t i = 0; i < parts; ++i) {
            GEOSGeometry* m = makePart(b, i);
            if (!m) {
                // One bad member fails the whole conversion, so the members built so far are
                // freed.
                for (auto* x : members) GEOSGeom_destroy_r(h, x);
                return nullptr;
            }
            members.push_back(m);
        }
        return GeomPtr(GEOSGeom_createCollection_r(h, collectionTypeId(b.type), members.data(),
                                                   static_cast<unsigned>(members.size())));
    }
    }
}

bool fromGeos(const GEOSGeometry* g, GeometryBuffer& out)
{
    // Clearing comes first, so a false return leaves no earlier contents in out, even for a null
    // g.
    out.clear();
    if (!g) return false;
    GEOSContextHandle_t h = context();
    switch (GEOSGeomTypeId_r(h, g)) {
    case GEOS_POINT: out.type = GeometryType::Point; break;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: out.type = GeometryType::LineString; break;
    case GEOS_POLYGON: out.type = GeometryType::Polygon; break;
    case GEOS_MULTIPOINT: out.type = GeometryType::MultiPoint; break;
    case GEOS_MULTILINESTRING: out.type = GeometryType::MultiLineString; break;
    case GEOS_MULTIPOLYGON: out.type = GeometryType::MultiPolygon; break;
    default: out.type = GeometryType::GeometryCollection; break;
    }
    // Must be set before copyGeom runs, since copySeq consults it to decide whether to store Z.
    out.hasZ = GEOSHasZ_r(h, g) == 1;
    out.pathStart.push_back(0);
    const bool simple = out.type == GeometryType::Point || out.type == GeometryType::LineString ||
                        out.type == GeometryType::Polygon;
    // Empty lines and polygons skip the copy. An empty point does go through it, and the part it
    // adds is removed below.
    if (!(simple && GEOSisEmpty_r(h, g) && out.type != GeometryType::Point)) {
        if (!copyGeom(g, out, 0)) {
            out.clear();
            return false;
        }
    }
    // An empty simple geometry has no parts.
    if (simple && GEOSisEmpty_r(h, g)) {
        out.xy.clear();
        out.partStart.clear();
        out.partType.clear();
        out.pathStart.assign(1, 0);
    }
    out.finish();
    return true;
}

namespace {

// Recreates g piece by piece, keeping its nesting, unlike copyGeom. Returns null for a null g, for
// nesting beyond 64 levels or when a piece cannot be made.
GEOSGeometry* rebuilt(GEOSContextHandle_t h, const GEOSGeometry* g, int depth)
{
    if (!g || depth > 64) return nullptr;
    const int type = GEOSGeomTypeId_r(h, g);
    const bool empty = GEOSisEmpty_r(h, g) == 1;
    // The sequence GEOS returns still belongs to the line, while the create calls take ownership
    // of theirs, so a clone is passed on.
    auto sequence = [&](const GEOSGeometry* line) -> GEOSCoordSequence* {
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, line);
        return s ? GEOSCoordSeq_clone_r(h, s) : nullptr;
    };
    switch (type) {
    case GEOS_POINT:
        if (empty) return GEOSGeom_createEmptyPoint_r(h);
        if (GEOSCoordSequence* s = sequence(g)) return GEOSGeom_createPoint_r(h, s);
        return nullptr;
    case GEOS_LINESTRING:
        if (empty) return GEOSGeom_createEmptyLineString_r(h);
        if (GEOSCoordSequence* s = sequence(g)) return GEOSGeom_createLineString_r(h, s);
        return nullptr;
    case GEOS_LINEARRING:
        if (GEOSCoordSequence* s = sequence(g)) return GEOSGeom_createLinearRing_r(h, s);
        return nullptr;
    case GEOS_POLYGON: {
        if (empty) return GEOSGeom_createEmptyPolygon_r(h);
        GEOSGeometry* shell = rebuilt(h, GEOSGetExteriorRing_r(h, g), depth + 1);
        if (!shell) return nullptr;
        // GEOS reports failure as -1, which would become a huge size in reserve.
        const int n = std::max(0, GEOSGetNumInteriorRings_r(h, g));
        std::vector<GEOSGeometry*> holes;
        holes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            GEOSGeometry* hole = rebuilt(h, GEOSGetInteriorRingN_r(h, g, i), depth + 1);
            if (!hole) {
                GEOSGeom_destroy_r(h, shell);
                for (GEOSGeometry* x : holes) GEOSGeom_destroy_r(h, x);
                return nullptr;
            }
            holes.push_back(hole);
        }
        return GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size()));
    }
    case GEOS_MULTIPOINT:
    case GEOS_MULTILINESTRING:
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
        const int n = std::max(0, GEOSGetNumGeometries_r(h, g));
        // Tests the count as well as emptiness: a multipoint of two empty points is empty but has
        // n = 2, and goes through the loop to keep both members.
        if (empty && n == 0) return GEOSGeom_createEmptyCollection_r(h, type);
        std::vector<GEOSGeometry*> parts;
        parts.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            GEOSGeometry* part = rebuilt(h, GEOSGetGeometryN_r(h, g, i), depth + 1);
            if (!part) {
                for (GEOSGeometry* x : parts) GEOSGeom_destroy_r(h, x);
                return nullptr;
            }
            parts.push_back(part);
        }
        return GEOSGeom_createCollection_r(h, type, parts.data(), static_cast<unsigned>(parts.size()));
    }
    default:
        return nullptr;
    }
}

}  // namespace

GeomPtr defaultFactoryCopy(const GEOSGeometry* g)
{
    GEOSContextHandle_t h = context();
    GeomPtr copy(rebuilt(h, g, 0));
    // The rebuilt pieces do not take over g's SRID, so it is set on the outermost geometry. The
    // check also keeps a null g away from GEOSGetSRID_r.
    if (copy) GEOSSetSRID_r(h, copy.get(), GEOSGetSRID_r(h, g));
    return copy;
}

}  // namespace kv::engine::geos
