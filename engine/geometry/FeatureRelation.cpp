/*
 * Maps feature relations to DE-9IM patterns and tests one pair of geometries. Intersect,
 * Identical, ContainedBy and Contain go to a named predicate; the other relations need the list
 * from relationPatterns, which the caller passes on to testFeatureRelation.
 */
#include "engine/geometry/FeatureRelation.h"

#include "engine/geometry/IGeometryOperator.h"
#include "platform/com/ComError.h"

namespace kv::engine {

std::vector<std::string> relationPatterns(FeatureRelation relation, int32_t sourceKind, int32_t targetKind)
{
    switch (relation) {
    // Under target.relate(source): the target's interior and boundary lie in
    // the source's interior, or the other way round.
    case FeatureRelation::CompletelyWithin: return {"TFF*FF***"};
    case FeatureRelation::CompletelyContain: return {"T**FF*FF*"};
    case FeatureRelation::ShareLineSegment:
        if (sourceKind == kRelationKindPoint) return {};
        if (sourceKind == kRelationKindPolygon && targetKind == kRelationKindPolygon) return {"****1****"};
        if (sourceKind == kRelationKindLine && targetKind == kRelationKindLine) return {"1********"};
        // Cells 2 and 4 are interior/boundary and boundary/interior: the first pattern fits a line
        // target running along a polygon source's boundary, the second a polygon target whose
        // boundary runs along a source line.
        return {"*1*******", "***1*****"};
    default: return {};
    }
}

bool relationNeedsNonPointSource(FeatureRelation relation, int32_t sourceKind)
{
    // Tells a refused request apart from the empty list that relationPatterns also returns for the
    // named predicates.
    return relation == FeatureRelation::ShareLineSegment && sourceKind == kRelationKindPoint;
}

bool testFeatureRelation(IGeometry* target, IGeometry* source, FeatureRelation relation,
                         const std::vector<std::string>& patterns)
{
    if (!target || !source) throw kv::com::ComError(E_POINTER, ISpatialRelation::iid, "no geometry given");
    auto rel = kv::com::query<ISpatialRelation2>(target);
    if (!rel) throw kv::com::ComError(E_NOINTERFACE, ISpatialRelation2::iid, "the geometry offers no relational test");
    switch (relation) {
    case FeatureRelation::Intersect: return rel->intersects(source);
    case FeatureRelation::Identical: return rel->equals(source);
    case FeatureRelation::ContainedBy: return rel->within(source);
    case FeatureRelation::Contain: return rel->contains(source);
    default:
        // One matching pattern is enough; an empty list gives false.
        for (const auto& p : patterns)
            if (rel->relate(source, p)) return true;
        return false;
    }
}

}  // namespace kv::engine
