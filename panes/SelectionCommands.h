#pragma once
// The selection, selectability and label commands of a feature layer's row
// in the map contents: zoom or pan to its selected features, select all,
// clear or switch its selection, make it the only selectable layer of its
// map, and switch its labels on and off.

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool SelectionCommandEnabled(const MapContentsSite& site, int id, bool& known);
// Whether the command shows a check mark (Label Features while labels show).
bool SelectionCommandChecked(const MapContentsSite& site, int id);
void RunSelectionCommand(MapContentsSite& site, int id);

}  // namespace kv::panes
