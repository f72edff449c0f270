#pragma once
// The one way a new OGR layer is made: the layer with its coordinate system,
// geometry type and options, then the engine's fields on it.
#include <ogr_core.h>
#include <string>

#include "engine/data/IFields.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/Guid.h"

class GDALDataset;
class OGRLayer;

namespace kv::engine {

// Creates layer `name` in dataset with the fields that OGR can hold (others
// are left out). Throws ComError (for iid) with GDAL's reason when the layer
// or a field cannot be made; the layer then stays in the dataset as far as
// it was made.
OGRLayer* createOgrLayer(GDALDataset& dataset, const std::string& name, OGRwkbGeometryType type,
                         ISpatialReference* sr, IFields* fields, const char* const* options, const IID& iid);

}  // namespace kv::engine
