#pragma once
// The record menu's commands that link one record of a feature layer's table
// window to the map: flash its shape, zoom or pan the map to it, identify it,
// and attach a hyperlink to the feature.

namespace kv::tables {
class LayerTableWindow;
}

// Whether the main frame allows a navigation command under the active map
// frame's fixed scale (true without a frame).
bool TableNavigationAllowed(int id);

bool tableNavigationCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableNavigationCommand(kv::tables::LayerTableWindow& window, int id);
