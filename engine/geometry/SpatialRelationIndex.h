#pragma once
// Source geometries prepared once for many relational tests: each source is
// held as a prepared GEOS geometry and all of them in an envelope tree, so a
// target is tested only against the sources whose envelopes meet its own, and
// repeated tests against one source reuse its prepared edges. Built and used
// on one thread (GEOS contexts are per thread).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/FeatureRelation.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

class SpatialRelationIndex {
public:
    SpatialRelationIndex();
    ~SpatialRelationIndex();
    SpatialRelationIndex(const SpatialRelationIndex&) = delete;
    SpatialRelationIndex& operator=(const SpatialRelationIndex&) = delete;

    // Sources are numbered in the order they are added, in the coordinate
    // system the targets will come in. A source without coordinates, or one
    // that the geometry engine rejects, keeps its number and matches nothing.
    void add(const GeometryBuffer& source);
    size_t size() const;
    // Sources that take part in tests.
    size_t usableCount() const;

    // The relation later tests ask for; patterns as relationPatterns() gives
    // them for the layers' kinds (any one holding is a match).
    void setRelation(FeatureRelation relation, std::vector<std::string> patterns);

    // The lowest number of a source that the target stands in the relation to
    // (target.relate(source)), or -1. A target without coordinates matches
    // nothing. A target the geometry engine rejects, or a failing test, throws
    // the COM error of ISpatialRelation.
    int32_t firstRelated(const GeometryBuffer& target);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kv::engine
