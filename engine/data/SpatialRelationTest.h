#pragma once
// The exact test of a geometry filter's relation between the filter shape and
// a feature's shape, on OGR geometries (GEOS underneath).
#include <cstdint>

class OGRGeometry;

namespace kv::engine {

// The relation codes of IGeometryFilter; an unknown code tests envelopes.
bool testSpatialRelation(int32_t relation, const OGRGeometry& shape, const OGRGeometry& feature);

}  // namespace kv::engine
