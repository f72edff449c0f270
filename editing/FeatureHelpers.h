#pragma once
// What the feature editing commands of the map view share: the selected
// features of a layer, a geometry turned between line and polygon, created
// features put into a layer's selection, and attribute values copied from
// one feature to another.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

// The number of selected features of the layer (0 without a selection
// interface); with an array, the features themselves are appended to it in
// cursor order and the number appended is returned.
int GetSelectedFeatures(IUnknown* layer, std::vector<kv::com::ComPtr<IFeature>>* features);

// The geometry in the kind the low byte of kindCode names (2 line, 3
// polygon): itself when it already is of that kind, a polygon's boundary as
// a line, a line closed into a polygon. None for points, point kinds and
// what cannot be turned.
kv::com::ComPtr<IGeometry> ConvertGeometryType(IGeometry* geometry, int kindCode);

// Adds the features of the identifiers to the layer's selection; false
// without a selection interface or without identifiers.
bool SelectFeatureSet(IUnknown* layer, const std::vector<int32_t>& ids);

// Every attribute value of source written to the same field of target (both
// of one layer); false when either is missing.
bool CopyFeatureValues(IFeature* source, IFeature* target);
// The values of the fields the two layers share by name; fields the target
// layer lacks are passed over. False when either feature is missing.
bool CopyFeatureValuesByName(IUnknown* sourceLayer, IFeature* source, IUnknown* targetLayer, IFeature* target);

inline bool NearlyEqual(double a, double b) { return std::fabs(a - b) < 1e-6; }
