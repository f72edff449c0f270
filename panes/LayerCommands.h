#pragma once
// The layer commands of the map contents menus: zoom to the marked layers,
// zoom to a layer's visible scale range and set or clear that range, turn
// layers on and off, copy and paste a layer, the map's reference scale, group
// the marked layers and ungroup a group layer.

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool LayerCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunLayerCommand(MapContentsSite& site, int id);
// The view shows the marked layers whole (Zoom To Active Layers, Alt+click).
void ZoomToActiveLayers(MapContentsSite& site);

}  // namespace kv::panes
