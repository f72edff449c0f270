#pragma once
// The field commands of the table windows (heading menu and Options menu):
// Add Field, Delete Field, Turn Field Off, Freeze/Unfreeze and Properties.
class CDlgTable;
class CDlgDBTable;

bool tableFieldCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableFieldCommand(CDlgTable& window, int id);
bool dbTableFieldCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableFieldCommand(CDlgDBTable& window, int id);
