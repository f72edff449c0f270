#pragma once
// Drawing for output (print, print preview, exported and copied pictures):
// what the screen shows of a map or a page, without the selection's handles,
// which belong to the screen alone.
#include "engine/carto/IMap.h"
#include "engine/elements/IGraphicsLayer.h"

namespace kv::engine {

// The layer's elements in order, at its reference scale, without handles.
void DrawLayerElements(IGraphicsLayer* layer, IDisplay* display, ICancelTracker* tracker);

// As DrawLayerElements, but only the elements whose bounds (told the
// display's scale first, so texts and markers know their size) meet within
// (map units); an element without bounds yet is drawn. A picture drawn in
// parts passes each part's area, so an element far from it costs nothing.
void DrawLayerElementsWithin(IGraphicsLayer* layer, IDisplay* display, ICancelTracker* tracker, const WKSEnvelope& within);

// The map's layers, then its element layers (the graphics drawn on the map)
// in order, graphics layers without their handles.
void DrawMapForOutput(IMap* map, IDisplay* display, ICancelTracker* tracker);

}  // namespace kv::engine
