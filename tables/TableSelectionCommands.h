#pragma once
// The selection commands of the table windows: select all, clear, switch,
// select or unselect one record, zoom to the selected records, delete them,
// and the commands on the highlighted records. A feature layer's window works
// on the layer's selection, which the map shares; a stand-alone table's window
// on its own lists of selected and highlighted records.
class CDlgTable;
class CDlgDBTable;

bool tableSelectionCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableSelectionCommand(CDlgTable& window, int id);

bool dbTableSelectionCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableSelectionCommand(CDlgDBTable& window, int id);
