#pragma once
// What the feature commands with typed values share: a feature's shape read
// into flat coordinates, a computed shape made into a geometry of a source
// geometry's system, a changed shape stored, and the program's messages.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/IGeometry.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class CMapFrameData;

// The selected features of the first layer (in map order) that holds any,
// and that layer; none when nothing is selected.
std::vector<kv::com::ComPtr<IFeature>> FirstLayerSelection(CMapFrameData& frame, kv::com::ComPtr<IMapLayer>* layer);

// A shape a command made of a selected feature, with the feature and its layer.
struct SourcedShape {
    kv::com::ComPtr<IMapLayer> layer;
    kv::com::ComPtr<IFeature> source;
    kv::com::ComPtr<IGeometry> shape;
};

// Each selected feature of the frame with its layer, layer by layer in map
// order and in selection order within a layer.
void VisitSelectedFeatures(CMapFrameData& frame,
                           const std::function<void(const kv::com::ComPtr<IMapLayer>&, const kv::com::ComPtr<IFeature>&)>& visit);

// The feature's shape; false without one or for an empty one.
bool ReadFeatureShape(IFeature* feature, kv::engine::GeometryBuffer& out);

// The shape as a geometry in the system of like (none: without a system).
kv::com::ComPtr<IGeometry> ShapeGeometry(const kv::engine::GeometryBuffer& shape, IGeometry* like);

// The geometry in the system: itself when either system is unknown or both
// are the same, else projected.
kv::com::ComPtr<IGeometry> GeometryInSystem(IGeometry* geometry, ISpatialReference* system);
// The coordinate system of a layer's data (none when unknown).
kv::com::ComPtr<ISpatialReference> LayerSystem(IUnknown* layer);

// A distance in the units of the system `from` (the map's) as a distance in
// the geometry's own units, measured east from the centre of its extent;
// the distance itself when either system is unknown or both are the same.
double DistanceInGeometryUnits(double distance, ISpatialReference* from, IGeometry* geometry);

// Gives the feature its changed shape and stores it, telling automation
// clients of the area before and after.
void StoreFeatureShape(CKestrava3View* view, IFeature* feature, IGeometry* before, IGeometry* after);

// Shows the program's message of the string identifier over the view.
void ShowCommandMessage(uint32_t stringId, CKestrava3View* view);
