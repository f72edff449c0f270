#pragma once
// The symbology-file commands of the map contents menus: export the marked
// layer's renderer into a ".ksy" file; apply such a file to the marked layer,
// or to the marked layers and the members of marked groups.

namespace kv::panes {

struct MapContentsSite;

void ExportSymbology(MapContentsSite& site);
void ImportSymbology(MapContentsSite& site);
void ImportSymbologyToLayers(MapContentsSite& site);

}  // namespace kv::panes
