#pragma once
// The map-frame commands of the map contents: Remove and Activate on a map
// row, and the Map Properties sheet.
#include "engine/carto/IMap.h"

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool MapFrameCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunMapFrameCommand(MapContentsSite& site, int id);
// The Map Properties sheet of a map (none: the active map), opened on the
// page of that index (negative: the first); true after OK.
bool ShowMapProperties(MapContentsSite& site, int page, IMap* map);

}  // namespace kv::panes
