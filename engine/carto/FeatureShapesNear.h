#pragma once
// Reads the shapes of a feature class that lie near a map point, for tools
// that look at the features under the cursor (snapping, measuring). The
// class is asked through an envelope filter, so that a spatial index serves
// it, and each shape is read into one reused buffer and converted there into
// the map's system: nothing is made per feature where the cursor can stream.
#include <functional>
#include <string>

#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/ICoordinateTransformer.h"

namespace kv::engine {

class FeatureShapesNear {
public:
    // visit gets each shape (map system) whose envelope meets the square of
    // half side `reach` around p; it returns false to stop. where: the
    // layer's definition query (empty: none). Returns false when visit stopped.
    bool visit(IFeatureClass* featureClass, ISpatialReference* mapSr, const WKSPoint& p, double reach,
               const std::string& where, const std::function<bool(const GeometryBuffer&)>& visit);

private:
    GeometryBuffer buffer_;
};

}  // namespace kv::engine
