#pragma once
// The raster layer commands of the map contents: zoom so that one cell of
// the marked raster covers one screen pixel, and export it; and the export of
// a feature layer's features.

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool RasterCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunRasterCommand(MapContentsSite& site, int id);

}  // namespace kv::panes
