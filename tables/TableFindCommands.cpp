/*
 * Opens the Find and Replace dialog from a layer's table window or a stand-alone one. Both kinds
 * of window share one helper, since the dialog needs only their common TableWindow. The four entry
 * points react to a single command id, and false from a run function means the id is not handled
 * here.
 */
#include "tables/TableFindCommands.h"

#include "resources/ids/Ids.h"
#include "tables/CDlgFindReplace.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::tables::TableWindow;

namespace {

// The window's one dialog, made on first use and shown again later.
void showDialog(TableWindow& window)
{
    // Looking among the window's direct children means no pointer has to be kept that could
    // outlive the dialog.
    CDlgFindReplace* dialog = window.findChild<CDlgFindReplace*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new CDlgFindReplace(&window, &window);
        dialog->Create(&window);
    } else {
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
}
}  // namespace

bool tableFindCommandEnabled(LayerTableWindow&, int id, bool& known)
{
    known = id == kv::ids::ID_TABLE_FIND_REPLACE;
    return known;
}

bool runTableFindCommand(LayerTableWindow& window, int id)
{
    if (id != kv::ids::ID_TABLE_FIND_REPLACE) return false;
    showDialog(window);
    return true;
}

bool dbTableFindCommandEnabled(StandaloneTableWindow&, int id, bool& known)
{
    known = id == kv::ids::ID_TABLE_FIND_REPLACE;
    return known;
}

bool runDBTableFindCommand(StandaloneTableWindow& window, int id)
{
    if (id != kv::ids::ID_TABLE_FIND_REPLACE) return false;
    showDialog(window);
    return true;
}
