#pragma once
// The page a document shows before anyone laid it out: a border, the active
// map's frame with its title, north arrow, scale bar and legend, and a frame
// beside the sheet for every other map. The page view builds it when the
// page is first shown, and a document file printed or exported unopened
// gets the same page, so both come out alike.
#include <functional>
#include <vector>

#include "document/CMapFrameData.h"
#include "engine/geometry/WksTypes.h"
#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

struct DefaultPageMaps {
    CMapFrameData* main = nullptr;       // the active map's frame (may be null)
    WKSEnvelope mainExtent;              // what the main frame shows
    std::vector<CMapFrameData*> others;  // every further map, in the document's order
};

// The sheet's size against A4 (1 for A4, either way round).
double SheetScaleToA4(double width, double height);

// Empties layer and lays the default page of a sheet of width x height mm
// on it. bind ties each new map frame element to the map it frames.
void LayDefaultPage(IGraphicsLayer* layer, double width, double height, const DefaultPageMaps& maps,
                    const std::function<void(IMapElement*, CMapFrameData*)>& bind);

}  // namespace kv::layout
