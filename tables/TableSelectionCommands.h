#pragma once
// The selection commands of the table windows: select all, clear, switch,
// select or unselect one record, zoom to the selected records, delete them,
// and the commands on the highlighted records. A feature layer's window works
// on the layer's selection, which the map shares; a stand-alone table's window
// on its own lists of selected and highlighted records.

namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableSelectionCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableSelectionCommand(kv::tables::LayerTableWindow& window, int id);

bool dbTableSelectionCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableSelectionCommand(kv::tables::StandaloneTableWindow& window, int id);
