/*
 * Finds candidates by envelope and passes their shapes on in map coordinates. The search square
 * goes from the map's system into that of the class, the filter runs there, and each shape found
 * is transformed back. One buffer serves all shapes, so a visitor must copy whatever it wants to
 * keep after its call.
 */
#include "engine/carto/FeatureShapesNear.h"

#include <algorithm>
#include <cmath>

#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"

namespace kv::engine {

namespace {

// The square around p, taken into the class's system through its corners and
// edge midpoints; false when it does not map back.
bool boxInClassSystem(ICoordinateTransformer* toMap, const WKSPoint& p, double reach, WKSEnvelope& box)
{
    // Eight points of two coordinates: the 3 by 3 grid without its centre. For p = (100, 50) and
    // reach 5 the first is (95, 45). The midpoints help because a straight side may bend in the
    // other system.
    double xy[16];
    int n = 0;
    for (int i = -1; i <= 1; ++i)
        for (int k = -1; k <= 1; ++k) {
            if (i == 0 && k == 0) continue;
            xy[2 * n] = p.x + i * reach;
            xy[2 * n + 1] = p.y + k * reach;
            ++n;
        }
    if (toMap && toMap->inverseTransform(n, xy) != 0) return false;
    box = {xy[0], xy[1], xy[0], xy[1]};
    for (int i = 0; i < n; ++i) {
        // std::min and std::max would silently pass over a NaN here.
        if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1])) return false;
        box.minx = std::min(box.minx, xy[2 * i]);
        box.maxx = std::max(box.maxx, xy[2 * i]);
        box.miny = std::min(box.miny, xy[2 * i + 1]);
        box.maxy = std::max(box.maxy, xy[2 * i + 1]);
    }
    return true;
}

}  // namespace

bool FeatureShapesNear::visit(IFeatureClass* featureClass, ISpatialReference* mapSr, const WKSPoint& p, double reach,
                              const std::string& where, const std::function<bool(const GeometryBuffer&)>& visit)
{
    // Written as a negation so that a NaN reach is refused too. The result is true because no
    // visitor stopped the search.
    if (!featureClass || !(reach >= 0)) return true;
    kv::com::ComPtr<ICoordinateTransformer> toMap;
    auto dataset = kv::com::query<IVovDataset>(featureClass);
    // Without a transformer, when either system is unknown or both are the same, coordinates are
    // used as they are.
    if (auto classSr = dataset ? dataset->spatialReference() : kv::com::ComPtr<ISpatialReference>();
        classSr && mapSr && !classSr->isSame(mapSr)) {
        toMap = makeCoordinateTransformer();
        toMap->setSource(classSr.get());
        toMap->setTarget(mapSr);
    }
    WKSEnvelope box;
    if (!boxInClassSystem(toMap.get(), p, reach, box)) return true;
    auto filter = kv::com::make<SpatialFilter>();
    if (!where.empty()) filter->setWhereClause(where);
    filter->setGeometry(makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    filter->setSpatialRelation(kRelationEnvelopeIntersects);
    auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
    if (!cursor) return true;
    auto stream = cursor.query<IFeatureStream>();
    kv::com::ComPtr<IFeature> held;
    // The next feature with its shape in buffer_ (streamed when the cursor can).
    auto next = [&]() -> bool {
        if (stream) return stream->nextShape(buffer_) != nullptr;
        // Released first: the cursor then reuses the feature object.
        held = nullptr;
        held = cursor->next();
        if (!held) return false;
        bool have = false;
        if (auto access = held.query<IFeatureShapeAccess>()) {
            have = access->shapeBuffer(buffer_);
        } else if (auto shape = held->geometry()) {
            have = geometryToBuffer(shape.get(), buffer_);
        }
        // Otherwise the previous feature's shape would be visited again.
        if (!have) buffer_.clear();
        return true;
    };
    while (next()) {
        if (buffer_.isEmpty()) continue;
        // Converts in place; a shape that fails is skipped and the search goes on.
        if (toMap && toMap->transform(static_cast<int32_t>(buffer_.vertexCount()), buffer_.xy.data()) != 0) continue;
        if (!visit(buffer_)) return false;
    }
    return true;
}

}  // namespace kv::engine
