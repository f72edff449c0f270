#pragma once
// The commands of the table windows come in families, each in its own file:
// a family answers whether it knows an id and whether that command runs now,
// and runs it. The windows ask the families in turn (CDlgTable.cpp,
// CDlgDBTable.cpp: one line per family); an id no family knows is disabled.
//
//   bool tableXxxCommandEnabled(CDlgTable& window, int id, bool& known);
//   bool runTableXxxCommand(CDlgTable& window, int id);   // false: not its id
//   bool dbTableXxxCommandEnabled(CDlgDBTable& window, int id, bool& known);
//   bool runDBTableXxxCommand(CDlgDBTable& window, int id);
//
// The windows write cells through CellWriteBack.h, sort through
// TableSorting.h and keep their column layout through GridLayout.h.
