#pragma once
// The two things the program exports: the map as a map window shows it
// (its extent, scaled from the window's 96 dots per inch to the export's),
// and the whole page with its elements.
#include <QPainterPath>

#include "engine/carto/IMap.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/mapexport/MapExport.h"

namespace kv::engine {

// The map's layers and graphics over the extent of view (a window's
// transformation), clipped to mask (window pixels; empty: none), at dpi.
// Georeferenced: the geotransform is the picture's own.
PictureSource MapPictureSource(IMap* map, IDisplayTransformation* view, const QPainterPath& mask, int dpi);

// The page of width x height millimetres with its elements (no selection
// handles), at dpi. Map frames draw their maps as the elements do when no
// screen picture is wanted of them.
PictureSource PagePictureSource(IGraphicsLayer* page, double widthMm, double heightMm, int dpi);

}  // namespace kv::engine
