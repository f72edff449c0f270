#pragma once
// The commands of the table windows come in families, each in its own file:
// a family answers whether it knows an id and whether that command runs now,
// and runs it. The windows ask the families in turn (CDlgTable.cpp,
// CDlgDBTable.cpp: one line per family); an id no family knows is disabled.
//
//   bool tableXxxCommandEnabled(LayerTableWindow& window, int id, bool& known);
//   bool runTableXxxCommand(LayerTableWindow& window, int id);   // false: not its id
//   bool dbTableXxxCommandEnabled(StandaloneTableWindow& window, int id, bool& known);
//   bool runDBTableXxxCommand(StandaloneTableWindow& window, int id);
//
// The families take the windows' faces (LayerTableWindow.h,
// StandaloneTableWindow.h), never the windows, so that the windows include
// the families and no family reaches back into a window. The windows write
// cells through CellWriteBack.h, sort through TableSorting.h and keep their
// column layout through GridLayout.h.
