/*
 * Decides a spatial relation by comparing bounding boxes first and running the exact geometry
 * predicate only when they meet.
 */
#include "engine/data/SpatialRelationTest.h"

#include <ogr_geometry.h>

#include "engine/data/IFeatureFilter.h"

namespace kv::engine {

bool testSpatialRelation(int32_t relation, const OGRGeometry& shape, const OGRGeometry& feature)
{
    OGREnvelope a, b;
    shape.getEnvelope(&a);
    feature.getEnvelope(&b);
    // Shapes with disjoint envelopes can neither intersect nor contain one another, so this answer
    // holds for every relation.
    if (!a.Intersects(b)) return false;
    switch (relation) {
    case kRelationIntersects: return shape.Intersects(&feature);
    case kRelationFeatureWithinShape: return feature.Within(&shape);
    case kRelationShapeWithinFeature: return shape.Within(&feature);
    default: return true;
    }
}

}  // namespace kv::engine
