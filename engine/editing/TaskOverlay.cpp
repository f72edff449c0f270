/*
 * Polygon overlays are done by turning shapes into GEOS geometries, noding their linework,
 * building faces from it and keeping the faces that pass a test on an interior point. The results
 * go back to engine buffers through overlayResult, which restores Z and M from the source shapes.
 * GEOS objects are held in owning pointers, so the early returns release them.
 */
#include "engine/editing/TaskOverlay.h"

#include <memory>

#include "engine/editing/SketchLinework.h"
#include "engine/geometry/GeosBridge.h"

namespace kv::engine {

namespace {

using geos::GeomPtr;

// A prepared geometry refers to the geometry it was made from and must go first; the functions
// below declare it after that geometry for this reason.
struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const
    {
        if (p) GEOSPreparedGeom_destroy_r(geos::context(), p);
    }
};
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

// A collection that takes over the members.
GeomPtr collectionOf(std::vector<GeomPtr>& members)
{
    // GEOS takes ownership of the members along with the collection, so they are released from
    // their pointers before the call and must not be used afterwards.
    std::vector<GEOSGeometry*> raw;
    for (auto& m : members) raw.push_back(m.release());
    members.clear();
    return GeomPtr(GEOSGeom_createCollection_r(geos::context(), GEOS_GEOMETRYCOLLECTION, raw.data(),
                                               static_cast<unsigned>(raw.size())));
}

// The faces of noded linework.
GeomPtr facesOf(const GEOSGeometry* linework)
{
    // Polygonizing needs lines that meet only at their ends. Line ends that close nothing are left
    // out of the faces.
    const GEOSGeometry* input[] = {linework};
    return GeomPtr(GEOSPolygonize_r(geos::context(), input, 1));
}

bool overlayResult(const GEOSGeometry* g, const GeometryBuffer& source, GeometryBuffer& out)
{
    out.clear();
    if (!g || GEOSisEmpty_r(geos::context(), g) != 0 || !geos::fromGeos(g, out)) return false;
    // The engine carries no M and makes up Z at new nodes: both are taken
    // from the source shapes instead.
    out.hasZ = source.hasZ;
    out.hasM = source.hasM;
    out.z.clear();
    out.m.clear();
    takeOrdinatesFrom(out, source);
    return !out.isEmpty();
}

}  // namespace

// A square from (0,0) to (10,10) cut along x = 5 from y = -1 to 11 gives two faces of 5 by 10, and
// the overhanging ends vanish. A line that stops at y = 5 leaves one face, so the result is false
// even though pieces then holds that face.
bool cutPolygonByLine(const GeometryBuffer& polygon, const GeometryBuffer& line, std::vector<GeometryBuffer>& pieces)
{
    pieces.clear();
    auto h = geos::context();
    GeomPtr area = geos::toGeos(polygon);
    GeomPtr cut = geos::toGeos(line);
    if (!area || !cut) return false;
    GeomPtr boundary(GEOSBoundary_r(h, area.get()));
    if (!boundary) return false;
    // The union splits boundary and cut where they cross, which the polygonizer relies on.
    GeomPtr noded(GEOSUnion_r(h, boundary.get(), cut.get()));
    if (!noded) return false;
    GeomPtr faces = facesOf(noded.get());
    PreparedPtr inside(GEOSPrepare_r(h, area.get()));
    if (!faces || !inside) return false;
    const int n = GEOSGetNumGeometries_r(h, faces.get());
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces.get(), i);
        // A point inside the face stands for all of it, because no face straddles the noded
        // boundary. Anything but 1 from the test, an error included, skips the face.
        GeomPtr probe(GEOSPointOnSurface_r(h, face));
        // Faces in the holes of the polygon are no pieces of it.
        if (!probe || GEOSPreparedContains_r(h, inside.get(), probe.get()) != 1) continue;
        GeometryBuffer piece;
        if (overlayResult(face, polygon, piece)) pieces.push_back(std::move(piece));
    }
    return pieces.size() >= 2;
}

// With a square from (0,0) to (10,10) and a line (10,2), (14,2), (14,8), (10,8), the faces are the
// square and the 4 by 6 area beside it. The square is covered already, so only the second is
// returned.
bool closeAreaAlong(const std::vector<GeometryBuffer>& polygons, const GeometryBuffer& line, GeometryBuffer& out)
{
    out.clear();
    auto h = geos::context();
    GeomPtr sketch = geos::toGeos(line);
    if (!sketch || polygons.empty()) return false;
    std::vector<GeomPtr> lines, areas;
    for (const GeometryBuffer& p : polygons) {
        GeomPtr g = geos::toGeos(p);
        if (!g) return false;
        lines.emplace_back(GEOSBoundary_r(h, g.get()));
        if (!lines.back()) return false;
        areas.push_back(std::move(g));
    }
    // The collection takes its members over, and the sketch is needed again for the edge test, so
    // a copy goes in.
    lines.emplace_back(GEOSGeom_clone_r(h, sketch.get()));
    GeomPtr linework = collectionOf(lines);
    GeomPtr noded(linework ? GEOSUnaryUnion_r(h, linework.get()) : nullptr);
    GeomPtr existing;
    {
        GeomPtr collected = collectionOf(areas);
        existing.reset(collected ? GEOSUnaryUnion_r(h, collected.get()) : nullptr);
    }
    if (!noded || !existing) return false;
    GeomPtr faces = facesOf(noded.get());
    PreparedPtr covered(GEOSPrepare_r(h, existing.get()));
    if (!faces || !covered) return false;
    std::vector<GeomPtr> kept;
    const int n = GEOSGetNumGeometries_r(h, faces.get());
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces.get(), i);
        GeomPtr probe(GEOSPointOnSurface_r(h, face));
        if (!probe || GEOSPreparedIntersects_r(h, covered.get(), probe.get()) != 0) continue;
        // Only faces the sketch borders: it runs along a stretch of their edge.
        GeomPtr edge(GEOSBoundary_r(h, face));
        // The pattern asks that the interiors of the two lines share a piece of dimension 1;
        // touching at single points is not enough. This keeps out holes and gaps among the
        // polygons that the sketch does not run along.
        if (!edge || GEOSRelatePattern_r(h, edge.get(), sketch.get(), "1********") != 1) continue;
        // The face belongs to the faces collection, so it is cloned before being handed on.
        kept.emplace_back(GEOSGeom_clone_r(h, face));
    }
    if (kept.empty()) return false;
    GeomPtr joined = collectionOf(kept);
    GeomPtr merged(joined ? GEOSUnaryUnion_r(h, joined.get()) : nullptr);
    // What rounding at the nodes left over the existing polygons goes.
    GeomPtr result(merged ? GEOSDifference_r(h, merged.get(), existing.get()) : nullptr);
    if (!result) return false;
    // Every path the result may run along, for its Z and M.
    GeometryBuffer source;
    source.type = GeometryType::MultiLineString;
    for (const GeometryBuffer& p : polygons) {
        source.hasZ = source.hasZ || p.hasZ;
        source.hasM = source.hasM || p.hasM;
    }
    std::vector<const GeometryBuffer*> from{&line};
    for (const GeometryBuffer& p : polygons) from.push_back(&p);
    for (const GeometryBuffer* b : from)
        for (size_t path = 0; path < b->pathCount(); ++path) {
            source.startPart(GeometryType::LineString);
            for (const PathVertex& v : pathAt(*b, path)) source.addVertex(v.x, v.y, v.z, v.m);
            source.endPath();
        }
    source.finish();
    return overlayResult(result.get(), source, out);
}

bool isValidShape(const GeometryBuffer& shape)
{
    // GEOS answers 2 on an error, so only 1 counts as valid.
    GeomPtr g = geos::toGeos(shape);
    return g && GEOSisValid_r(geos::context(), g.get()) == 1;
}

}  // namespace kv::engine
