#pragma once
// The search of an identify, apart from the pane: which layers take part for
// a layer choice, and the cursor of a feature layer's features that meet the
// search envelope (through the data's spatial index).
#include <cstdint>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/geometry/IGeometry.h"

// The fixed entries of the layer choice; entry 4 + i is the i-th single layer.
enum IdentifyLayerChoice : int32_t {
    kIdentifyVisibleLayers = 0,
    kIdentifyTopMostLayer = 1,
    kIdentifyAllLayers = 2,
    kIdentifySelectableLayers = 3,
    kIdentifyFirstSingleLayer = 4,
};

// The layers searched for a choice, top first, group layers walked and left
// out: visible ones only for "visible layers", every one for the other fixed
// choices, only the chosen layer for a single choice.
LayerArray IdentifyLayers(ILayerGroup* map, int32_t choice, IMapLayer* chosen);

// Whether a layer gives results: its extent (in the search's system) meets
// the search envelope (touching counts), it is visible unless the choice is
// "all layers", and for "selectable layers" it is a selectable feature layer.
bool IdentifyLayerTakesPart(IMapLayer* layer, int32_t choice, IEnvelope* search);

// The features of the layer that meet the search envelope (given in the
// display's system; projected into the layer's), honouring the layer's
// definition query; none when no cursor could be opened.
kv::com::ComPtr<IFeatureCursor> OpenIdentifyCursor(IFeatureLayer* layer, IEnvelope* search);

// The map envelope of a device rectangle widened by 4 pixels on every side
// (a click searches 9 by 9 pixels), in the transformation's system.
kv::com::ComPtr<IEnvelope> IdentifySearchEnvelope(IDisplayTransformation* transformation, int left, int top,
                                                  int right, int bottom);
