#pragma once
// What the tools that change features share: finding the features they work
// on (the selected features of the edited layers, a line under a click), the
// shapes in the map's system. Their changes go into one edit operation per
// layer through TaskEditOperations, dropped whole when a write fails.
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

struct EditedFeature {
    kv::com::ComPtr<IFeature> feature;
    GeometryBuffer shape;  // in the map's system
};

struct EditedLayer {
    kv::com::ComPtr<IFeatureLayer> layer;
    std::vector<EditedFeature> features;
};

// The shown feature layers of the map in an edit session (whose data is
// being edited), with their selected features and shapes, top layer first.
std::vector<EditedLayer> SelectedEditedFeatures(IMap* map, ISpatialReference* mapSr);

// The feature of a shown, edited line layer whose shape passes nearest the
// map point within reach (map units); false when none does. With onlySelected,
// only selected features count.
bool EditedLineNear(IMap* map, ISpatialReference* mapSr, const WKSPoint& p, double reach, bool onlySelected,
                    EditedLayer& found);

// A feature's shape in the map's system; false without a shape.
bool ShapeInMap(IFeature* feature, ISpatialReference* mapSr, GeometryBuffer& out);

// Gives the feature a shape given in the map's system (the feature projects
// it into its class's system) and stores it.
void StoreShape(IFeature* feature, GeometryBuffer shape, ISpatialReference* mapSr);

// A shape turned about centre by an angle (radians, counter-clockwise), or
// scaled about it by a factor; exact doubles, Z and M kept.
void RotateShape(GeometryBuffer& shape, const WKSPoint& centre, double radians);
void ScaleShape(GeometryBuffer& shape, const WKSPoint& centre, double factor);

// Nearest point of a buffer's line paths to p: its path, the index of the
// segment's first vertex and the point; false when the buffer has no segment.
struct PathHit {
    size_t path = 0;
    uint32_t segment = 0;  // vertex index (into the buffer) of the segment's start
    WKSPoint point{};
    double distance = 0;
};
bool NearestOnPaths(const GeometryBuffer& shape, const WKSPoint& p, PathHit& hit);

}  // namespace kv::engine
