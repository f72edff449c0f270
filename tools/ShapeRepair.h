#pragma once
// Invalid input shapes of the analysis tools (a ring crossing itself, a ring
// touching itself, rings crossing each other) are repaired as they are read,
// the way GEOS's MakeValid repairs them, and counted, so that the overlays
// neither fail on them nor leave them out. A shape whose repair keeps nothing
// of its kind (a polygon collapsed to a line) cannot be repaired: the run is
// refused naming its feature.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/GeosBridge.h"

namespace kv::tools {

enum class ShapeRepair { Valid, Repaired, Impossible };

// g checked and, when invalid, replaced by its repair reduced to the parts of
// the dimension (0 points, 1 lines, 2 polygons).
ShapeRepair RepairGeosShape(kv::engine::geos::GeomPtr& g, int dimension);
// The same for a shape in a buffer (repaired in place).
ShapeRepair RepairShape(kv::engine::GeometryBuffer& shape, int dimension);

// What a run tells of the shapes it repaired ("" for none).
QString RepairedShapesText(int64_t repaired);
// Why a run is refused: the features (by id) of a layer whose shapes could not be repaired.
QString UnrepairableShapesText(const QString& layer, const std::vector<int32_t>& ids);

}  // namespace kv::tools
