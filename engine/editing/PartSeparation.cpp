/*
 * Breaks a shape into smaller shapes, either by its parts and rings or by the segments of its
 * lines. SeparateParts goes by the type of the whole shape: multi-part kinds are taken apart with
 * extractPart, while a single polygon goes to separateRings. SegmentsOfLines goes by the type of
 * each part instead, so lines inside a collection are cut too. Both clear their output first, so
 * an empty list means there was nothing to separate.
 */
#include "engine/editing/PartSeparation.h"

#include "engine/geometry/GeometryOps.h"

namespace kv::engine {

namespace {

// Each ring of a polygon as a polygon of its own; holes run backwards so that
// every ring runs the way the outer ring runs.
void separateRings(const GeometryBuffer& shape, std::vector<GeometryBuffer>& parts)
{
    for (size_t r = 0; r < shape.pathCount(); ++r) {
        const uint32_t b = shape.pathBegin(r), e = shape.pathEnd(r);
        // A closed ring needs four vertices, a triangle with its first point repeated; shorter
        // ones are dropped.
        if (e - b < 4) continue;
        GeometryBuffer ring;
        ring.type = GeometryType::Polygon;
        ring.hasZ = shape.hasZ;
        ring.hasM = shape.hasM;
        ring.startPart(GeometryType::Polygon);
        for (uint32_t i = 0; i < e - b; ++i) {
            // Path 0 is the outer ring and keeps its order. A hole at vertices 5 to 9 is read 9,
            // 8, 7, 6, 5, and Z and M follow through the same k.
            const uint32_t k = r == 0 ? b + i : e - 1 - i;
            ring.addVertex(shape.xy[2 * k], shape.xy[2 * k + 1], shape.hasZ ? shape.z[k] : 0, shape.hasM ? shape.m[k] : 0);
        }
        ring.endPath();
        ring.finish();
        parts.push_back(std::move(ring));
    }
}

}  // namespace

void SeparateParts(const GeometryBuffer& shape, std::vector<GeometryBuffer>& parts)
{
    parts.clear();
    switch (shape.type) {
    case GeometryType::MultiPoint:
    case GeometryType::MultiLineString:
    case GeometryType::MultiPolygon:
    case GeometryType::GeometryCollection: break;
    case GeometryType::Polygon:
        // A polygon is one part however many holes it has, so it must not reach the part loop
        // below.
        if (shape.pathCount() > 1) separateRings(shape, parts);
        return;
    default: return;
    }
    for (size_t p = 0; p < shape.partCount(); ++p) {
        GeometryBuffer part;
        ops::extractPart(shape, p, part);
        if (!part.isEmpty()) parts.push_back(std::move(part));
    }
}

void SegmentsOfLines(const GeometryBuffer& shape, std::vector<GeometryBuffer>& segments)
{
    segments.clear();
    for (size_t p = 0; p < shape.partCount(); ++p) {
        if (shape.partType[p] != GeometryType::LineString) continue;
        for (uint32_t r = shape.partBegin(p); r < shape.partEnd(p); ++r) {
            const uint32_t b = shape.pathBegin(r), e = shape.pathEnd(r);
            if (e - b <= 2) continue;  // already a single segment
            // A line of n vertices gives n - 1 segments, with each inner vertex ending one and
            // starting the next.
            for (uint32_t i = b; i + 1 < e; ++i) {
                GeometryBuffer s;
                s.type = GeometryType::LineString;
                s.hasZ = shape.hasZ;
                s.hasM = shape.hasM;
                s.startPart(GeometryType::LineString);
                for (uint32_t k = i; k <= i + 1; ++k)
                    s.addVertex(shape.xy[2 * k], shape.xy[2 * k + 1], shape.hasZ ? shape.z[k] : 0,
                                shape.hasM ? shape.m[k] : 0);
                s.endPath();
                s.finish();
                segments.push_back(std::move(s));
            }
        }
    }
}

}  // namespace kv::engine
