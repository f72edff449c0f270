#pragma once
// The layer-file commands of the map contents menus: import ".kly" files into
// the marked map or group; export the layers of the marked row's map, or the
// marked map, group or layers, into one.

namespace kv::panes {

struct MapContentsSite;

// Whether the marked row takes imported layers (a map or a group).
bool CanImportLayerFile(const MapContentsSite& site);
// Whether the marked row's map holds any layer to export.
bool CanExportAllLayers(const MapContentsSite& site);
// Whether the marked row is a layer.
bool CanExportSelectedLayers(const MapContentsSite& site);
void ImportLayerFiles(MapContentsSite& site);
void ExportLayerFile(MapContentsSite& site, bool wholeMap);

}  // namespace kv::panes
