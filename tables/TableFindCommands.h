#pragma once
// The command family of Find and Replace (see TableCommands.h): the Options
// menu's entry opens the window's one Find and Replace dialog, made on first
// use and shown again later.
namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableFindCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableFindCommand(kv::tables::LayerTableWindow& window, int id);
bool dbTableFindCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableFindCommand(kv::tables::StandaloneTableWindow& window, int id);
