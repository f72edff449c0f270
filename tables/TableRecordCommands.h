#pragma once
// The record and clipboard commands of the table windows: Copy, Cut, Paste
// and Delete on the current cell, and Copy Selected, which puts the selected
// records on the clipboard as table text.

namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableRecordCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableRecordCommand(kv::tables::LayerTableWindow& window, int id);

bool dbTableRecordCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableRecordCommand(kv::tables::StandaloneTableWindow& window, int id);
