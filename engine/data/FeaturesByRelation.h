#pragma once
// Selection of features by their relation to other features, on data: the
// source features read once into a prepared, indexed set (projected into a
// common system and buffered when asked), then the features of each target
// class tested against it. Streams the features; no geometry object per
// feature.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/geometry/SpatialRelationIndex.h"

namespace kv::engine {

struct RelationSourceOptions {
    // Which source features take part (none: all).
    IFeatureFilter* filter = nullptr;
    // The system the tests run in (none: every class's own coordinates).
    ISpatialReference* common = nullptr;
    // Each source replaced by its buffer at distance (map units of the
    // common system); a buffer of 0 still replaces it.
    bool buffer = false;
    double distance = 0;
};

// Asked now and then during long runs; false stops the run.
using KeepGoing = std::function<bool()>;

// Adds the source class's features to index in cursor order and gives how
// many were read; -1 when keepGoing stopped it. A feature without a shape,
// or whose buffer is empty, keeps its number and matches nothing. Throws the
// data's COM errors; a projection that fails throws E_FAIL.
int32_t addRelationSources(SpatialRelationIndex& index, IFeatureClass* source, const RelationSourceOptions& options,
                           const KeepGoing& keepGoing = {});

// The identifiers of the target class's features (in reading order) that
// stand in `relation` to at least one source of index; sourceKind and the
// target's kind choose the patterns of shared line segments. False when
// keepGoing stopped the run (out then holds what was found so far). A point
// source with ShareLineSegment throws E_INVALIDARG before any work.
bool findRelatedFeatures(IFeatureClass* target, SpatialRelationIndex& index, FeatureRelation relation,
                         int32_t sourceKind, ISpatialReference* common, std::vector<int32_t>& out,
                         const KeepGoing& keepGoing = {});

}  // namespace kv::engine
