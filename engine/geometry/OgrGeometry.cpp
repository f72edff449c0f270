/*
 * Moves geometries between OGR objects and the flat arrays of GeometryBuffer. Reading walks the
 * OGR tree recursively and appends each point, line and polygon as a part, after curves have been
 * replaced by line strings. Writing goes the other way through ISO WKB, which OGR parses into a
 * new object. The buffer's hasZ and hasM flags must be set before the walk, because the copying
 * step sizes its arrays by them.
 */
#include "engine/geometry/OgrGeometry.h"

#include <ogr_geometry.h>

#include <vector>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"

namespace kv::engine {

namespace {

void copyCurve(const OGRSimpleCurve& c, GeometryBuffer& out)
{
    const int n = c.getNumPoints();
    // An empty curve is an empty path: no coordinates to copy, and nowhere to put them.
    if (n == 0) {
        out.endPath();
        return;
    }
    // Vertices already in the buffer come first. With base 4 and n 3, xy grows to 14 doubles and
    // writing starts at index 8.
    const size_t base = out.vertexCount();
    out.xy.resize((base + n) * 2);
    double* xy = out.xy.data() + base * 2;
    double* z = nullptr;
    double* m = nullptr;
    if (out.hasZ) {
        out.z.resize(base + n);
        z = out.z.data() + base;
    }
    if (out.hasM) {
        out.m.resize(base + n);
        m = out.m.data() + base;
    }
    // Strides are in bytes: x and y alternate, so each is 16 apart, while z and m are packed at 8.
    // A null z or m is skipped by OGR.
    c.getPoints(xy, 16, xy + 1, 16, z, 8, m, 8);
    // A flat member of a geometry with Z gets height 0, keeping z as long as the vertex list.
    if (out.hasZ && !c.Is3D()) std::fill(z, z + n, 0.0);
    out.endPath();
}

bool copySimple(const OGRGeometry& g, GeometryBuffer& out)
{
    switch (wkbFlatten(g.getGeometryType())) {
    case wkbPoint: {
        const auto& p = *g.toPoint();
        out.startPart(GeometryType::Point);
        // An empty point still makes a part and a path, only without a vertex.
        if (!p.IsEmpty()) out.addVertex(p.getX(), p.getY(), p.getZ(), p.getM());
        out.endPath();
        return true;
    }
    case wkbLineString:
        out.startPart(GeometryType::LineString);
        copyCurve(*g.toLineString(), out);
        return true;
    case wkbPolygon: {
        const auto& poly = *g.toPolygon();
        out.startPart(GeometryType::Polygon);
        // OGR iterates the exterior ring first and then the holes, the order the part keeps.
        for (const auto* ring : poly) copyCurve(*ring, out);
        return true;
    }
    default:
        return false;
    }
}

bool copyAny(const OGRGeometry& g, GeometryBuffer& out, int depth)
{
    // Bounds the recursion on deeply nested collections. The outermost geometry is depth 0.
    if (depth > 32) return false;
    const auto t = wkbFlatten(g.getGeometryType());
    if (t == wkbPoint || t == wkbLineString || t == wkbPolygon) return copySimple(g, out);
    if (t == wkbMultiPoint || t == wkbMultiLineString || t == wkbMultiPolygon || t == wkbGeometryCollection) {
        // Members of nested collections append to the same buffer, so the inner grouping is
        // flattened into one list of parts.
        for (const auto* member : *g.toGeometryCollection())
            if (!copyAny(*member, out, depth + 1)) return false;
        return true;
    }
    return false;
}

}  // namespace

bool ogrToBuffer(const OGRGeometry& g, GeometryBuffer& out)
{
    out.clear();
    const OGRGeometry* src = &g;
    std::unique_ptr<OGRGeometry> linear;
    if (g.hasCurveGeometry()) {
        // The linearised copy is a new object; linear owns it and has to outlive src.
        linear.reset(g.getLinearGeometry());
        if (!linear) return false;
        src = linear.get();
    }
    const auto t = wkbFlatten(src->getGeometryType());
    // wkbFlatten has dropped the Z and M flags, so codes 1 (point) to 7 (collection) remain
    // acceptable for the cast below.
    if (t < wkbPoint || t > wkbGeometryCollection) return false;
    out.type = static_cast<GeometryType>(t);
    out.hasZ = src->Is3D();
    out.hasM = src->IsMeasured();
    // The first path begins at vertex 0, so this entry goes in before any part.
    out.pathStart.push_back(0);
    if (!copyAny(*src, out, 0)) {
        // Drops the parts copied before the unsupported member was met.
        out.clear();
        return false;
    }
    out.finish();
    return true;
}

std::unique_ptr<OGRGeometry> bufferToOgr(const GeometryBuffer& g)
{
    // Kept per thread so its memory is reused between calls; the OGR geometry holds its own
    // coordinates afterwards.
    thread_local std::vector<uint8_t> wkb;
    wkb.clear();
    appendWkb(g, wkb);
    OGRGeometry* raw = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &raw, wkb.size(), wkbVariantIso) != OGRERR_NONE)
        return nullptr;
    return std::unique_ptr<OGRGeometry>(raw);
}

kv::com::ComPtr<IGeometry> fromOgr(const OGRGeometry* g, ISpatialReference* sr)
{
    if (!g) return nullptr;
    GeometryBuffer b;
    if (!ogrToBuffer(*g, b)) return nullptr;
    return makeGeometry(std::move(b), sr);
}

std::unique_ptr<OGRGeometry> toOgr(IGeometry* g)
{
    if (!g) return nullptr;
    GeometryBuffer b;
    if (!geometryToBuffer(g, b)) return nullptr;
    return bufferToOgr(b);
}

}  // namespace kv::engine
