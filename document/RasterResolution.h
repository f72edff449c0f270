#pragma once
// Zooming the map view so that one raster cell covers one screen pixel.
#include "engine/carto/IRasterLayer.h"
#include "engine/geometry/IGeometry.h"

class CKestrava3View;

// The extent around centre that shows cells of cellSize at one per pixel in
// a window of width x height pixels.
WKSEnvelope RasterResolutionExtent(WKSPoint centre, double cellSize, int width, int height);

// Zooms the view around its centre to the layer's cell height per pixel (the
// row resolution serves both directions). Nothing happens without a view, a
// raster with rows or a known extent.
void ZoomToRasterResolution(IRasterLayer* layer, CKestrava3View* view);
// Whether the command can run for the layer in the view.
bool CanZoomToRasterResolution(IRasterLayer* layer, CKestrava3View* view);
