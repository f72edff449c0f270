#pragma once
// An envelope index over the shapes of features read for a geoprocessing run.
// Built once on the thread that makes it, of the shapes' envelopes only (no
// GEOS object), so that any number of threads may query it at the same time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry/EnvelopeTree.h"
#include "tools/GeoprocessingRun.h"

namespace kv::tools {

class GeoSpatialIndex {
public:
    explicit GeoSpatialIndex(const GeoFeatures& features);
    GeoSpatialIndex(const GeoSpatialIndex&) = delete;
    GeoSpatialIndex& operator=(const GeoSpatialIndex&) = delete;

    // The positions of the features whose envelopes meet g's, ascending. g is
    // the asking thread's own.
    void query(const GEOSGeometry* g, std::vector<size_t>& out) const;

private:
    kv::engine::EnvelopeTree tree_;
};

}  // namespace kv::tools
