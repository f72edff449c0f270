#include "engine/editing/PartSeparation.h"

#include "engine/geometry/GeometryOps.h"

namespace kv::engine {

void SeparateParts(const GeometryBuffer& shape, std::vector<GeometryBuffer>& parts)
{
    parts.clear();
    switch (shape.type) {
    case GeometryType::MultiPoint:
    case GeometryType::MultiLineString:
    case GeometryType::MultiPolygon:
    case GeometryType::GeometryCollection: break;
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
