#include "tools/GeoSpatialIndex.h"

#include <algorithm>
#include <cstdint>

using kv::engine::geos::context;

namespace kv::tools {

namespace {

void collectGeoIndexItem(void* item, void* userdata)
{
    static_cast<std::vector<size_t>*>(userdata)->push_back(reinterpret_cast<uintptr_t>(item) - 1);
}

}  // namespace

GeoSpatialIndex::GeoSpatialIndex(const GeoFeatures& features)
{
    GEOSContextHandle_t h = context();
    tree_ = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < features.size(); ++i) {
        if (!features.shapes[i]) continue;
        // Positions are stored from 1: a null item would be no item.
        GEOSSTRtree_insert_r(h, tree_, features.shapes[i].get(), reinterpret_cast<void*>(uintptr_t(i + 1)));
        empty_ = false;
    }
    // The tree builds itself on its first query; do that here, before threads share it.
    if (!empty_) {
        std::vector<size_t> none;
        query(features.shapes[0] ? features.shapes[0].get() : nullptr, none);
        if (!features.shapes[0])
            for (const auto& s : features.shapes)
                if (s) {
                    query(s.get(), none);
                    break;
                }
    }
}

GeoSpatialIndex::~GeoSpatialIndex()
{
    if (tree_) GEOSSTRtree_destroy_r(context(), tree_);
}

void GeoSpatialIndex::query(const GEOSGeometry* g, std::vector<size_t>& out) const
{
    out.clear();
    if (empty_ || !g) return;
    GEOSSTRtree_query_r(context(), tree_, g, &collectGeoIndexItem, &out);
    std::sort(out.begin(), out.end());
}

}  // namespace kv::tools
