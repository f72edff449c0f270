#pragma once
// Raster layers of a map: collecting them and adding a raster that an
// operation produced.
#include <string>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IRasterLayer.h"

// As CollectFeatureLayers, for the layers that offer IRasterLayer.
void CountRasterLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool skipHidden);

// Adds a raster layer, or a layer made on a raster (IRaster with a source
// path), to the collection (none: the active map). A non-empty name becomes
// the layer's title and name. 1 when a layer was added, else 0.
int AddRasterResultToMap(IUnknown* result, const std::string& name, ILayerGroup* collection);
