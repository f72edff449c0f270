/*
 * Builds one geometry out of separately held points, lines and rings, and splits a geometry back
 * into such pieces. Assembly makes two passes over the parts: the first sorts them by kind, so
 * that ring nesting and the result type can be settled, and the second writes them to the buffer.
 * Rings are known by their index in the rings list, which the nesting result shares. The reverse
 * direction copies no coordinates and returns vertex ranges that are valid for the given buffer.
 */
#include "engine/geometry/PartAssembly.h"

#include <cmath>
#include <vector>

#include "engine/geometry/RingNesting.h"

namespace kv::engine {

namespace {

void addVertex(GeometryBuffer& out, const LoosePart& p, size_t i)
{
    out.addVertex(p.xy[i].x, p.xy[i].y, p.z ? p.z[i] : 0.0, p.m ? p.m[i] : 0.0);
}

void addPath(GeometryBuffer& out, const LoosePart& p, bool close)
{
    // Closing reads vertex 0 again, so the part must not be empty; assembleParts skips empty parts
    // in both passes.
    for (size_t i = 0; i < p.xy.size(); ++i) addVertex(out, p, i);
    if (close) addVertex(out, p, 0);
    out.endPath();
}

// Every polygon made of the ring parts, shells in the order met, each
// followed by its holes.
void addPolygons(GeometryBuffer& out, std::span<const LoosePart* const> rings, const std::vector<int32_t>& shell)
{
    for (size_t s = 0; s < rings.size(); ++s) {
        // A ring is a shell when its entry is its own index. With shell = {0, 0, 2}, ring 0 is
        // written with ring 1 as its hole, then ring 2 as a second polygon.
        if (shell[s] != static_cast<int32_t>(s)) continue;
        out.startPart(GeometryType::Polygon);
        addPath(out, *rings[s], true);
        for (size_t h = 0; h < rings.size(); ++h)
            if (h != s && shell[h] == static_cast<int32_t>(s)) addPath(out, *rings[h], true);
    }
}

std::vector<int32_t> shellsOf(std::span<const LoosePart* const> rings)
{
    std::vector<std::span<const WKSPoint>> coords;
    coords.reserve(rings.size());
    // Pushed in the order of rings, so the indices nestRings returns apply to both lists.
    for (const LoosePart* r : rings) coords.push_back(r->xy);
    return nestRings(coords);
}

size_t shellCount(const std::vector<int32_t>& shell)
{
    size_t n = 0;
    for (size_t i = 0; i < shell.size(); ++i) n += shell[i] == static_cast<int32_t>(i) ? 1 : 0;
    return n;
}

// Equal, or both not numbers: a ring closed on an undefined vertex is closed too.
bool sameOrdinate(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

void assembleParts(std::span<const LoosePart> parts, bool hasZ, bool hasM, bool multi, GeometryType emptyType,
                   GeometryBuffer& out)
{
    out.clear();
    out.hasZ = hasZ;
    out.hasM = hasM;
    // Pointers into parts, not copies; the second pass compares these addresses.
    std::vector<const LoosePart*> points, lines, rings;
    size_t pointCount = 0;
    for (const LoosePart& p : parts) {
        if (p.xy.empty()) continue;
        if (p.type == GeometryType::Point) {
            points.push_back(&p);
            // Vertices are counted, not parts, because one point part may hold several: parts of 1
            // and 3 points make 4 and so a MultiPoint.
            pointCount += p.xy.size();
        } else if (p.type == GeometryType::LineString) {
            lines.push_back(&p);
        } else {
            rings.push_back(&p);
        }
    }
    const int kinds = (points.empty() ? 0 : 1) + (lines.empty() ? 0 : 1) + (rings.empty() ? 0 : 1);
    if (kinds == 0) {
        out.type = emptyType;
        out.finish();
        return;
    }
    const std::vector<int32_t> shell = shellsOf(rings);
    if (kinds > 1) {
        // In a mix, multi has no effect: each point, line and polygon becomes a member of its own.
        out.type = GeometryType::GeometryCollection;
    } else if (!points.empty()) {
        out.type = multi || pointCount > 1 ? GeometryType::MultiPoint : GeometryType::Point;
    } else if (!lines.empty()) {
        out.type = multi || lines.size() > 1 ? GeometryType::MultiLineString : GeometryType::LineString;
    } else {
        // Shells are counted, not rings: a shell with two holes is three rings but still one
        // Polygon.
        out.type = multi || shellCount(shell) > 1 ? GeometryType::MultiPolygon : GeometryType::Polygon;
    }
    // Members in the order of the first part of each kind.
    for (const LoosePart& p : parts) {
        if (p.xy.empty()) continue;
        if (p.type == GeometryType::Point) {
            // Each vertex of a point part becomes its own Point member.
            for (size_t i = 0; i < p.xy.size(); ++i) {
                out.startPart(GeometryType::Point);
                addVertex(out, p, i);
                out.endPath();
            }
        } else if (p.type == GeometryType::LineString) {
            out.startPart(GeometryType::LineString);
            // Lines are written as given; only rings get a closing vertex added.
            addPath(out, p, false);
        } else if (&p == rings.front()) {
            addPolygons(out, rings, shell);
        }
    }
    out.finish();
}

std::vector<LoosePath> loosePaths(const GeometryBuffer& g)
{
    std::vector<LoosePath> paths;
    for (size_t part = 0; part < g.partCount(); ++part) {
        const GeometryType t = g.partType[part];
        for (uint32_t path = g.partBegin(part); path < g.partEnd(part); ++path) {
            LoosePath p{t, g.pathBegin(path), g.pathEnd(path)};
            // Compares the first and last vertex of the ring in the interleaved x, y array. For
            // the range 10 to 15 these are vertices 10 and 14; if equal, the end becomes 14 and
            // four vertices remain. The length test keeps a ring of one vertex from becoming
            // empty.
            if (t == GeometryType::Polygon && p.end - p.begin > 1 && sameOrdinate(g.xy[2 * p.begin], g.xy[2 * (p.end - 1)]) &&
                sameOrdinate(g.xy[2 * p.begin + 1], g.xy[2 * (p.end - 1) + 1]))
                --p.end;
            paths.push_back(p);
        }
    }
    return paths;
}

}  // namespace kv::engine
