#pragma once
// Find and Replace carried out by the attribute table windows: the next cell
// whose text (as the grid shows it) matches, in the search direction and
// without wrapping, optionally after replacing in the current cell; and the
// replacement in every record the window shows, as one edit operation and one
// undo step of a layer's edit session. The dialog that asks for them is
// CDlgFindReplace; the command that opens it, TableFindCommands.h.
#include <QString>

class QWidget;
namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
class TableWindow;
}

struct FindReplaceRequest {
    QString find;
    // A column heading; empty: every column.
    QString field;
    bool wholeWord = false;
    bool matchCase = false;
    // 0 up, 1 down.
    int direction = 1;
    QString replacement;
};

// 1 when a matching cell was found and made the current cell, else 0 (after
// "Search has completed."). With replace, the current cell is replaced first
// when it matches, unless there is no current cell or the replacement is the
// find text. focusBack gets the focus after a cell was found.
int FindNextInGrid(kv::tables::TableWindow& window, const FindReplaceRequest& request, bool replace,
                   QWidget* focusBack);

// True when at least one record was changed. Nothing happens when the
// replacement is the find text.
bool ReplaceAllInTable(kv::tables::LayerTableWindow& window, const FindReplaceRequest& request);
bool ReplaceAllInTable(kv::tables::StandaloneTableWindow& window, const FindReplaceRequest& request);
