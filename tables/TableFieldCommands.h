#pragma once
// The field commands of the table windows (heading menu and Options menu):
// Add Field, Delete Field, Turn Field Off, Freeze/Unfreeze and Properties.

namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableFieldCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableFieldCommand(kv::tables::LayerTableWindow& window, int id);
bool dbTableFieldCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableFieldCommand(kv::tables::StandaloneTableWindow& window, int id);
