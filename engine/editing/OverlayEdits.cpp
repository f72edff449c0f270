#include "engine/editing/OverlayEdits.h"

#include <vector>

#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/VertexValues.h"

namespace kv::engine {

bool BufferShape(const GeometryBuffer& shape, double distance, GeometryBuffer& out)
{
    out.clear();
    if (distance == 0 || shape.isEmpty()) return false;
    if (!ops::buffer(shape, distance, 8, out)) return false;
    CarryVertexValues(shape, out);
    return true;
}

bool FoldShapes(std::span<const GeometryBuffer> shapes, OverlayFold mode, GeometryBuffer& out, size_t* taken)
{
    size_t count = 0;
    out.clear();
    if (!shapes.empty()) {
        out = shapes[0];
        GeometryBuffer next;
        const ops::Overlay op = mode == OverlayFold::Intersect ? ops::Overlay::Intersection : ops::Overlay::Union;
        for (size_t i = 1; i < shapes.size(); ++i) {
            if (shapes[i].isEmpty()) continue;
            if (ops::overlay(out, shapes[i], op, next)) {
                std::swap(out, next);
                ++count;
            }
        }
    }
    if (taken) *taken = count;
    if (count == 0) {
        out.clear();
        return false;
    }
    // The engine keeps no M: every vertex takes its values from the shapes.
    std::vector<const GeometryBuffer*> sources;
    for (const GeometryBuffer& s : shapes) sources.push_back(&s);
    CarryVertexValues(sources, out);
    return true;
}

ClipOutcome ClipShape(const GeometryBuffer& shape, const GeometryBuffer& cutter, ClipMode mode, GeometryBuffer& out)
{
    out.clear();
    // Only shapes whose inside meets the cutter's are cut: a polygon that
    // merely touches the cutter along its edge keeps its area either way.
    if (shape.isEmpty() || cutter.isEmpty() || !ops::relatePattern(shape, cutter, "T********"))
        return ClipOutcome::Untouched;
    const ops::Overlay op = mode == ClipMode::Discard ? ops::Overlay::Difference : ops::Overlay::Intersection;
    GeometryBuffer raw;
    if (!ops::overlay(shape, cutter, op, raw)) return ClipOutcome::Emptied;
    // The feature's own values stay on its vertices; the cut's new vertices
    // take them from the feature's nearest edge.
    CarryVertexValues(shape, raw);
    // The area of a polygon stays an area: slivers of lower dimension that
    // the overlay may add are left out.
    out.type = GeometryType::MultiPolygon;
    out.hasZ = raw.hasZ;
    out.hasM = raw.hasM;
    GeometryBuffer part;
    size_t polygons = 0;
    for (size_t p = 0; p < raw.partCount(); ++p) {
        if (raw.partType[p] != GeometryType::Polygon) continue;
        ops::extractPart(raw, p, part);
        ops::appendParts(out, part);
        ++polygons;
    }
    if (polygons == 0) {
        out.clear();
        return ClipOutcome::Emptied;
    }
    if (polygons == 1) {
        ops::extractPart(out, 0, part);
        out = std::move(part);
    }
    return ClipOutcome::Changed;
}

}  // namespace kv::engine
