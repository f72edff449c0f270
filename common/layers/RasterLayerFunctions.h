#pragma once
// Raster layers of a map: collecting them, adding a raster that an operation
// produced, and naming a layer after the container its raster lives in.
#include <string>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IRasterLayer.h"

// As CollectFeatureLayers, for the layers that offer IRasterLayer.
void CountRasterLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool skipHidden);

// Adds a raster layer, or a layer made on a raster (IRaster with a source
// path), to the collection (none: the active map). A non-empty name becomes
// the layer's title and name. 1 when a layer was added, else 0.
int AddRasterResultToMap(IUnknown* result, const std::string& name, ILayerGroup* collection);

// The name a raster at this path gets: the folder holding it (cut before its
// first dot unless the dot leads), "_" and the raster's own name, with '/'
// separating the parts ("/data/elevation.gdb/dem" -> "elevation_dem").
std::string RasterLayerNameFromPath(const std::string& path);
// Renames the layer (title and name) after its raster's source path; a layer
// without a raster source or path stays as it is.
void NameRasterLayerFromSource(IRasterLayer* layer);
