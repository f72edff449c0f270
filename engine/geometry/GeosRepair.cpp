#include "engine/geometry/GeosRepair.h"

#include <vector>

namespace kv::engine::geos {

namespace {

// The parts of g of the given dimension, as one geometry (a multi-part one
// when there are several); none when g has no such part.
GeomPtr partsOfDimension(GEOSContextHandle_t h, const GEOSGeometry* g, int dimension)
{
    const int type = GEOSGeomTypeId_r(h, g);
    if (type != GEOS_GEOMETRYCOLLECTION) return GeomPtr(GEOSGeom_getDimensions_r(h, g) == dimension ? GEOSGeom_clone_r(h, g) : nullptr);
    std::vector<GEOSGeometry*> kept;
    const int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeom_getDimensions_r(h, part) != dimension || GEOSisEmpty_r(h, part) == 1) continue;
        // A multi-part member gives its parts one by one.
        const int m = GEOSGetNumGeometries_r(h, part);
        for (int k = 0; k < m; ++k) kept.push_back(GEOSGeom_clone_r(h, GEOSGetGeometryN_r(h, part, k)));
    }
    if (kept.empty()) return nullptr;
    if (kept.size() == 1) return GeomPtr(kept.front());
    const int multi = dimension == 2 ? GEOS_MULTIPOLYGON : dimension == 1 ? GEOS_MULTILINESTRING : GEOS_MULTIPOINT;
    return GeomPtr(GEOSGeom_createCollection_r(h, multi, kept.data(), static_cast<unsigned>(kept.size())));
}

}  // namespace

RepairOutcome repairInvalid(GeomPtr& g, int dimension)
{
    GEOSContextHandle_t h = context();
    if (!g || GEOSisEmpty_r(h, g.get()) == 1) return RepairOutcome::Valid;
    // 1 valid, 0 invalid, 2 GEOS could not tell (taken as invalid).
    if (GEOSisValid_r(h, g.get()) == 1) return RepairOutcome::Valid;
    GeomPtr made(GEOSMakeValid_r(h, g.get()));
    if (!made) return RepairOutcome::Impossible;
    GeomPtr kept = partsOfDimension(h, made.get(), dimension >= 0 ? dimension : GEOSGeom_getDimensions_r(h, g.get()));
    if (!kept) return RepairOutcome::Impossible;
    g = std::move(kept);
    return RepairOutcome::Repaired;
}

}  // namespace kv::engine::geos
