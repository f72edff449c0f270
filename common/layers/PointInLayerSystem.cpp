/*
 * Projects a single point through a coordinate transformer made for each call.
 */
#include "common/layers/PointInLayerSystem.h"

#include "engine/data/IFeature.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/SpatialReferences.h"

bool PointToLayerSystem(IUnknown* layer, ISpatialReference* displaySr, WKSPoint& point)
{
    auto dataset = kv::com::query<IVovDataset>(layer);
    auto own = dataset ? dataset->spatialReference() : kv::com::ComPtr<ISpatialReference>();
    if (!displaySr || !own || own->isSame(displaySr)) return true;
    auto t = kv::engine::makeCoordinateTransformer();
    t->setSource(displaySr);
    t->setTarget(own.get());
    double xy[2] = {point.x, point.y};
    if (t->transform(1, xy) != 0) return false;
    // The caller's point is overwritten only after the transform succeeds, so a failed projection
    // leaves its coordinates as they were.
    point = {xy[0], xy[1]};
    return true;
}
