#pragma once
// Features of a point, line or polygon layer as graphic elements of a map:
// each point a marker element, each line or area a geometry element, drawn
// with the symbol the layer draws that feature with. A multipart feature
// gives one element per part. The elements go into the graphics layer given,
// in the map's coordinate system, and the last element of each feature is
// added to the layer's element selection (which is not cleared first).
#include "engine/carto/IFeatureLayer.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

struct GraphicsConversion {
    int features = 0;  // features read
    int elements = 0;  // elements added
    int unplaced = 0;  // features left out: their shapes do not reach the map's system
};

// selectedOnly: the layer's selected features, else all that its definition
// query lets through. mapSystem none: the shapes keep their coordinates.
// Features the renderer draws with no symbol are left out, and so are those
// whose shapes cannot be projected into mapSystem (counted). A feature class
// that cannot be read raises its error; elements added until then stay.
GraphicsConversion ConvertFeaturesToGraphics(IFeatureLayer* layer, bool selectedOnly, IGraphicsLayer* graphics,
                                             ISpatialReference* mapSystem);

}  // namespace kv::tools
