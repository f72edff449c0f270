#pragma once
// The map contents' commands that put layers into a map or group layer and
// take them out: New Group Layer, Add Data, the recent-layer list and Remove,
// with the rule that offers a layer's properties.

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool AddCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunAddCommand(MapContentsSite& site, int id);
// Whether the command is an entry of the recent-layer list.
bool IsRecentLayerCommand(int id);
// Properties is offered for exactly one marked layer.
bool LayerPropertiesEnabled(const MapContentsSite& site);

}  // namespace kv::panes
