/*
 * Finds candidate features by envelope alone, so a hit still needs an exact test of the shapes
 * themselves.
 */
#include "tools/GeoSpatialIndex.h"

#include "tools/GeoWorkerShapes.h"

namespace kv::tools {

namespace {

std::vector<WKSEnvelope> envelopesOf(const GeoFeatures& features)
{
    // Null shapes keep their place in the list, so a position in the tree is also the feature's
    // position.
    std::vector<const GEOSGeometry*> shapes;
    shapes.reserve(features.size());
    for (const auto& s : features.shapes) shapes.push_back(s.get());
    return GeoEnvelopes(shapes);
}

}  // namespace

GeoSpatialIndex::GeoSpatialIndex(const GeoFeatures& features) : tree_(envelopesOf(features)) {}

void GeoSpatialIndex::query(const GEOSGeometry* g, std::vector<size_t>& out) const
{
    out.clear();
    const WKSEnvelope e = GeoEnvelopeOf(g);
    if (e.isEmpty()) return;
    thread_local std::vector<uint32_t> found;
    tree_.query(e, found);
    out.assign(found.begin(), found.end());
}

}  // namespace kv::tools
