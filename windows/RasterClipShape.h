#pragma once
// The area that Clip and Mask of the image analysis pane cut rasters with,
// found on the map without asking: the selected area graphics (rectangles,
// polygons, circles, also inside selected groups), else the selected features
// of visible polygon layers, else the map's visible extent.
#include <string>

class CKestrava3View;

namespace kv::windows {

struct RasterClipShape {
    enum class Source { Graphics, Features, VisibleExtent };
    Source source = Source::VisibleExtent;
    std::string wkt;     // the union of the shapes, as well-known text
    std::string srsWkt;  // its coordinate system (the map's), "" when unknown
};

// False with error set when the view has no map, or the shapes cannot be united.
bool FindRasterClipShape(CKestrava3View& view, RasterClipShape& shape, std::string& error);

}  // namespace kv::windows
