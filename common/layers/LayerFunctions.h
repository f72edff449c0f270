#pragma once
// Walking, finding, classifying and inserting the layers of a map or a group
// layer. Stateless; user-interface thread.
#include <string>
#include <vector>

#include "common/layers/LayerInterfaces.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"

using LayerArray = std::vector<kv::com::ComPtr<IMapLayer>>;

void CollectLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool includeGroups, bool includeHidden);
void CollectFeatureLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool skipHidden);
// The layers (groups themselves left out) that draw at the scale denominator:
// each one visible and within its scale range, and so is every group above
// it. A denominator of 0 or below leaves the scale ranges out.
void CollectDrawnLayers(ILayerGroup* collection, LayerArray& layers, double scale);
void CollectGroupLayerNames(ILayerGroup* collection, std::vector<std::string>& names);
// The collection directly holding the layer, or none. map none = the active map
// (IActiveMapSource, as for FindLayerByDataSource).
kv::com::ComPtr<ILayerGroup> FindLayerParent(IUnknown* map, IMapLayer* layer, bool includeHidden);
// -1 a layer reads the path; -2 its twin (.shp <-> .kvg) exists; 0 neither.
int FindLayerByDataSource(const std::string& path, IUnknown* map = nullptr);
// 1 feature layer, 2 raster layer, 0 group layer, -1 other; text = the path.
int GetLayerDataSource(IUnknown* layer, std::string& path);
// 0 other, 1 point, 2 line, 3 polygon, 4 raster.
int GetLayerOrderKind(IUnknown* layer);
void AddLayerToMap(IMapLayer* layer, ILayerGroup* collection);
bool HasUnorderedLayer(ILayerGroup* collection);
void UpgradeLayerRenderers(IMapLayer* layer);
void ReplaceOldUniqueValueRenderer(IMapLayer* layer);
// 0 plain, 1 Z, 2 M, 3 multipatch.
int GetLayerShapeKind(IUnknown* featureLayer);
bool IsMultiPointLayer(IUnknown* featureLayer);
bool IsEditableDataset(IUnknown* object);
// Whether the layer can be edited: it offers the layer editing interfaces
// and its data keeps edit sessions; with checkNow, its data can also be
// written now (a read-only file fails only this).
bool IsLayerEditable(IUnknown* layer, bool checkNow);
// Whether the layer's data is in an edit session.
bool IsLayerBeingEdited(IUnknown* layer);
