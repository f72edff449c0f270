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
// Services other modules give the windows, empty until they register them.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CDlgTable;
class CDlgDBTable;
namespace kv::tables {
class TableWindow;
}

struct TableWindowHooks {
    // Writes the text of an ended in-place edit (or a pasted value) into the
    // record of the row; false when nothing was written (the user has been
    // told why). While empty, cells cannot be edited.
    std::function<bool(CDlgTable& window, int row, int column, const QString& text)> writeTableCell;
    std::function<bool(CDlgDBTable& window, int row, int column, const QString& text)> writeDBTableCell;
    // The new order of the rows sorted by a column: the former row numbers
    // (from 1) in their new order. False leaves the rows as they are.
    std::function<bool(kv::tables::TableWindow& window, int column, bool ascending, std::vector<int32_t>& order)>
        sortRows;
    // Before a reload captures the user's column layout, and after it restores
    // it (firstLoad: the layout stored with the layer).
    std::function<void(kv::tables::TableWindow& window)> saveGridLayout;
    std::function<void(kv::tables::TableWindow& window, bool firstLoad)> restoreGridLayout;
    // Keeps the window's column layout with its layer (before a document is saved).
    std::function<void(CDlgTable& window)> saveColumnLayout;
};
TableWindowHooks& tableWindowHooks();
