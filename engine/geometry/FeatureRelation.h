#pragma once
// The relations a target feature can be asked to stand in to source features
// when features are selected by other features, and the DE-9IM patterns that
// express them. Every test reads target.relate(source).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/IGeometry.h"

namespace kv::engine {

// In the order the selection dialog lists them.
enum class FeatureRelation : int32_t {
    Intersect = 0,          // target intersects source
    CompletelyWithin = 1,   // target lies inside the source's interior ("TFF*FF***")
    CompletelyContain = 2,  // source lies inside the target's interior ("T**FF*FF*")
    Identical = 3,          // target equals source
    ShareLineSegment = 4,   // boundaries or lines share a segment (patterns by the kinds)
    ContainedBy = 5,        // target within source
    Contain = 6,            // target contains source
};
inline constexpr int32_t kFeatureRelationCount = 7;

// Layer geometry kinds as feature layers report them.
inline constexpr int32_t kRelationKindPoint = 1;
inline constexpr int32_t kRelationKindLine = 2;
inline constexpr int32_t kRelationKindPolygon = 3;

// The patterns of a relation tested by DE-9IM patterns (a target matches when
// any of them holds); empty for the relations tested by a named predicate.
// Sharing a line segment depends on the kinds of the source and target layers
// and is not defined for a point source (empty: the caller refuses it).
std::vector<std::string> relationPatterns(FeatureRelation relation, int32_t sourceKind, int32_t targetKind);

// True when sharing a line segment cannot be asked of this source kind.
bool relationNeedsNonPointSource(FeatureRelation relation, int32_t sourceKind);

// One pair through the geometry objects: target.relate(source). Throws the
// objects' COM errors (a null geometry: E_POINTER).
bool testFeatureRelation(IGeometry* target, IGeometry* source, FeatureRelation relation,
                         const std::vector<std::string>& patterns);

}  // namespace kv::engine
