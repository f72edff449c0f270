#pragma once
// Features as the edit tasks reach them through their layers: the class a
// layer's edits go into, its selected features, a feature by identifier,
// shapes in the class's coordinate system, attributes copied to new pieces.
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The class the layer's edits are written into: its own under any joins.
kv::com::ComPtr<IFeatureClass> editedClassOf(IFeatureLayer* layer);
// Whether the layer's data is in an edit session.
bool layerIsEdited(IFeatureLayer* layer);
// The feature layers of a map, groups opened, top of the contents first.
std::vector<kv::com::ComPtr<IFeatureLayer>> featureLayersOf(IMap* map);
std::vector<int32_t> selectedFeatureIds(IFeatureLayer* layer);
// The feature with an identifier as the session holds it; none when gone.
kv::com::ComPtr<IFeature> featureById(IFeatureClass* featureClass, int32_t id);
kv::com::ComPtr<ISpatialReference> classSpatialReference(IFeatureClass* featureClass);
// The geometry in the class's coordinate system (unchanged when either
// system is unknown or they are the same).
kv::com::ComPtr<IGeometry> inClassSystem(IGeometry* geometry, IFeatureClass* featureClass);
// The coordinates of a geometry of any module; false for none or an empty one.
bool shapeOf(IGeometry* geometry, GeometryBuffer& out);
// Every attribute of `from` set on `to` (features of one class).
void copyAttributes(IFeature* from, IFeature* to);
// Selects the features with these identifiers (a combination code of
// IFeatureSelection::select).
void selectFeatureIds(IFeatureLayer* layer, const std::vector<int32_t>& ids, int32_t code);
// Whether a shape can be the shape of a feature of the class: of its kind
// (a point or multipoint for points, a line, a polygon), with length or area.
bool shapeFitsClass(const GeometryBuffer& shape, IFeatureClass* featureClass);
// The kind of feature a geometry makes: 1 point, 2 line, 3 polygon; 0 for
// a mix or none.
int32_t kindOfGeometry(GeometryType type);

}  // namespace kv::engine
