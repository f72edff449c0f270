#pragma once
// Shape-type codes of the two one-class-per-file formats and how they map to
// the geometry kinds (`GeometryKind`). Shapefile: 1 point, 3 polyline,
// 5 polygon, 8 multipoint, 10 more with Z, 20 more with M, 31 multipatch.
// KVG: 1 point, 5 line, 7 polygon, 10 more with Z.
#include <cstdint>

#include "engine/data/IFeature.h"

namespace kv::engine::shapecode {

inline constexpr int32_t kShpPoint = 1;
inline constexpr int32_t kShpPolyline = 3;
inline constexpr int32_t kShpPolygon = 5;
inline constexpr int32_t kShpMultiPoint = 8;
inline constexpr int32_t kShpMultiPatch = 31;
inline constexpr int32_t kKvgPoint = 1;
inline constexpr int32_t kKvgLine = 5;
inline constexpr int32_t kKvgPolygon = 7;
// Added to a base code: with Z values, with M values (shapefiles only).
inline constexpr int32_t kZ = 10;
inline constexpr int32_t kM = 20;

// The shapefile code of a geometry kind (0 for a table or another kind).
constexpr int32_t shapefileOfKind(int32_t kind, bool multipoint = false, bool withZ = false)
{
    const int32_t z = withZ ? kZ : 0;
    switch (kind) {
    case kGeometryPoint: return (multipoint ? kShpMultiPoint : kShpPoint) + z;
    case kGeometryLine: return kShpPolyline + z;
    case kGeometryPolygon: return kShpPolygon + z;
    default: return 0;
    }
}

// The geometry kind of a shapefile code: lines and polygons of every flavour,
// everything else a point kind.
constexpr int32_t kindOfShapefile(int32_t code)
{
    if (code == kShpPolyline || code == kShpPolyline + kZ || code == kShpPolyline + kM) return kGeometryLine;
    if (code == kShpPolygon || code == kShpPolygon + kZ || code == kShpPolygon + kM) return kGeometryPolygon;
    return kGeometryPoint;
}

constexpr bool shapefileHasZ(int32_t code) { return code >= kShpPoint + kZ && code <= kShpMultiPoint + kZ; }

// The KVG code of a geometry kind, 0 when KVG has no form for it.
constexpr int32_t kvgOfKind(int32_t kind, bool withZ = false)
{
    const int32_t z = withZ ? kZ : 0;
    switch (kind) {
    case kGeometryPoint: return kKvgPoint + z;
    case kGeometryLine: return kKvgLine + z;
    case kGeometryPolygon: return kKvgPolygon + z;
    default: return 0;
    }
}

constexpr bool isKvg(int32_t code)
{
    const int32_t base = code >= kZ ? code - kZ : code;
    return code > 0 && code < 2 * kZ && (base == kKvgPoint || base == kKvgLine || base == kKvgPolygon);
}

constexpr bool kvgHasZ(int32_t code) { return code > kZ; }

constexpr int32_t kindOfKvg(int32_t code)
{
    switch (code % kZ) {
    case kKvgPoint: return kGeometryPoint;
    case kKvgLine: return kGeometryLine;
    default: return kGeometryPolygon;
    }
}

// A KVG code as the shapefile code of the same shape (other codes unchanged).
constexpr int32_t shapefileOfKvg(int32_t code)
{
    switch (code) {
    case kKvgLine: return kShpPolyline;
    case kKvgLine + kZ: return kShpPolyline + kZ;
    case kKvgPolygon: return kShpPolygon;
    case kKvgPolygon + kZ: return kShpPolygon + kZ;
    default: return code;
    }
}

}  // namespace kv::engine::shapecode
