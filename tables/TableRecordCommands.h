#pragma once
// The record and clipboard commands of the table windows: Copy, Cut, Paste
// and Delete on the current cell, and Copy Selected, which puts the selected
// records on the clipboard as table text.
class CDlgTable;
class CDlgDBTable;

bool tableRecordCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableRecordCommand(CDlgTable& window, int id);

bool dbTableRecordCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableRecordCommand(CDlgDBTable& window, int id);
