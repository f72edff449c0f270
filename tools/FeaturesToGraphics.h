#pragma once
// Features of a point, line or polygon layer as graphic elements of a map:
// each point a marker element, each line or area a geometry element, drawn
// with the symbol the layer draws that feature with. A multipart feature
// gives one element per part. The elements are made first (on any thread,
// with progress and Cancel) and added afterwards, on the interface thread,
// to the graphics layer, in the map's coordinate system; the last element of
// each feature is added to the layer's element selection (which is not
// cleared first).
#include <atomic>
#include <functional>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

struct GraphicsConversion {
    int features = 0;  // features read
    int elements = 0;  // elements made
    int unplaced = 0;  // features left out: their shapes do not reach the map's system
    bool cancelled = false;
    // The elements in order, and which of them ends its feature (selected when added).
    std::vector<kv::com::ComPtr<IMapElement>> made;
    std::vector<bool> lastOfFeature;
};

// What the elements are made from: the features of reader (the layer's data
// or a reading copy of it) that filter (none: all) and the definition query
// of layer let through, drawn by renderer (prepared for reader here; a
// renderer of the run's own when it runs beside the map's drawing).
struct GraphicsSource {
    IFeatureClass* reader = nullptr;
    IUnknown* layer = nullptr;
    IFeatureRenderer* renderer = nullptr;
    IFeatureFilter* filter = nullptr;
};

// Makes the elements. mapSystem none: the shapes keep their coordinates.
// Features the renderer draws with no symbol are left out, and so are those
// whose shapes cannot be projected into mapSystem (counted). progress gets
// 0..100; tick (when given) is called between features; a set cancel stops
// the run between features with nothing made. A feature class that cannot be
// read raises its error.
GraphicsConversion MakeGraphicsOfFeatures(const GraphicsSource& source, ISpatialReference* mapSystem,
                                          const std::function<void(int)>& progress = {},
                                          const std::function<void()>& tick = {},
                                          const std::atomic<bool>* cancel = nullptr);

// Adds the elements made to the graphics layer and selects the last of each feature.
void AddGraphics(const GraphicsConversion& made, IGraphicsLayer* graphics);

// Both at once on the calling thread. selectedOnly: the layer's selected
// features, else all that its definition query lets through.
GraphicsConversion ConvertFeaturesToGraphics(IFeatureLayer* layer, bool selectedOnly, IGraphicsLayer* graphics,
                                             ISpatialReference* mapSystem);

}  // namespace kv::tools
