#pragma once
// An envelope index (GEOS STR tree) over the shapes of features read for a
// geoprocessing run. Built once on the thread that makes it; afterwards any
// number of threads may query it at the same time.
#include <cstddef>
#include <vector>

#include "tools/GeoprocessingRun.h"

namespace kv::tools {

class GeoSpatialIndex {
public:
    explicit GeoSpatialIndex(const GeoFeatures& features);
    ~GeoSpatialIndex();
    GeoSpatialIndex(const GeoSpatialIndex&) = delete;
    GeoSpatialIndex& operator=(const GeoSpatialIndex&) = delete;

    // The positions of the features whose envelopes meet g's, ascending.
    void query(const GEOSGeometry* g, std::vector<size_t>& out) const;

private:
    GEOSSTRtree* tree_ = nullptr;
    bool empty_ = true;
};

}  // namespace kv::tools
