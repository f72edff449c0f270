#include "tables/TableRecordCommands.h"

#include <QPointer>
#include <algorithm>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "resources/ids/Ids.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/TableClipboardText.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using namespace kv::ids;
using kv::tables::TableWindow;

namespace {

void copyCell(TableWindow& w)
{
    int row = -1, column = -1;
    w.grid()->GetCurrentCell(row, column);
    kv::tables::PutClipboardText(w.grid()->GetCellText(row, column));
}

void deleteCell(TableWindow& w)
{
    int row = -1, column = -1;
    w.grid()->GetCurrentCell(row, column);
    if (!w.grid()->IsEditable() || row <= 0 || column <= 0) return;
    // A refusal's message runs its own event loop, in which the window may go.
    const QPointer<TableWindow> alive(&w);
    if (w.WriteCellText(row, column, QString()) && alive) w.grid()->Redraw();
}

// Whether Cut, Paste and Delete run: only while cells can be edited.
bool cellCommandEnabled(TableWindow& w, int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_TABLE_CELL_COPY:
        return true;
    case ID_TABLE_CELL_CUT:
    case ID_TABLE_CELL_PASTE:
    case ID_TABLE_CELL_DELETE:
        return w.grid()->IsEditable();
    default:
        known = false;
        return false;
    }
}

// Runs Copy, Cut and Delete (Paste differs per window); false when the id is
// none of them.
bool runCommonCellCommand(TableWindow& w, int id)
{
    switch (id) {
    case ID_TABLE_CELL_COPY:
        copyCell(w);
        return true;
    case ID_TABLE_CELL_CUT:
        copyCell(w);
        deleteCell(w);
        return true;
    case ID_TABLE_CELL_DELETE:
        deleteCell(w);
        return true;
    default:
        return false;
    }
}

// Paste into a feature layer's window: the clipboard's values go down the
// current column, one per row, as one edit operation of the layer. A value the
// record refuses stops the paste there (the write has told the user why).
void pasteIntoColumn(LayerTableWindow& w)
{
    int row = -1, column = -1;
    w.grid()->GetCurrentCell(row, column);
    if (!w.grid()->IsEditable() || row <= 0 || column <= 0) return;
    const std::optional<QString> text = kv::tables::ClipboardText();
    if (!text) return;
    const std::vector<QString> values = kv::tables::SplitPasteText(*text);
    if (values.empty()) return;
    auto edit = w.layer().query<IEditOperation>();
    if (edit) edit->startOperation();
    bool changed = false;
    const QPointer<TableWindow> alive(&w);
    try {
        for (size_t i = 0; i < values.size(); ++i) {
            const int target = row + int(i);
            if (target > w.recordsShown()) break;
            // A refused value's message stops the paste: its event loop may
            // have read the rows again or taken the window away.
            if (!w.WriteCellText(target, column, values[i])) break;
            changed = true;
        }
    } catch (...) {
        if (edit) edit->stopOperation();
        throw;
    }
    if (edit) edit->stopOperation();
    if (changed && alive) w.grid()->Redraw();
}

int32_t selectedCount(LayerTableWindow& w)
{
    auto selection = w.layer().query<IFeatureSelection>();
    return selection ? std::max(0, selection->count()) : 0;
}

}  // namespace

bool tableRecordCommandEnabled(LayerTableWindow& w, int id, bool& known)
{
    if (id == ID_TABLE_COPY_SELECTED) {
        known = true;
        return w.layer() && selectedCount(w) > 0;
    }
    return cellCommandEnabled(w, id, known);
}

bool runTableRecordCommand(LayerTableWindow& w, int id)
{
    if (runCommonCellCommand(w, id)) return true;
    switch (id) {
    case ID_TABLE_CELL_PASTE:
        pasteIntoColumn(w);
        return true;
    case ID_TABLE_COPY_SELECTED: {
        // The whole text is made before the clipboard is touched: a failure leaves it as it was.
        const QString text =
            kv::tables::SelectedFeaturesText(w.layer().get(), !w.noWholeNumberIds() && !w.idFieldHidden());
        kv::tables::PutClipboardText(text);
        return true;
    }
    default:
        return false;
    }
}

bool dbTableRecordCommandEnabled(StandaloneTableWindow& w, int id, bool& known)
{
    if (id == ID_TABLE_COPY_SELECTED) {
        known = true;
        return !w.selectedRecords().empty();
    }
    return cellCommandEnabled(w, id, known);
}

bool runDBTableRecordCommand(StandaloneTableWindow& w, int id)
{
    if (runCommonCellCommand(w, id)) return true;
    switch (id) {
    case ID_TABLE_CELL_PASTE: {
        // A stand-alone table takes the clipboard's whole text into the one cell.
        int row = -1, column = -1;
        w.grid()->GetCurrentCell(row, column);
        if (!w.grid()->IsEditable() || row <= 0 || column <= 0) return true;
        const QPointer<TableWindow> alive(&w);
        if (const std::optional<QString> text = kv::tables::ClipboardText(); text && w.WriteCellText(row, column, *text) && alive)
            w.grid()->Redraw();
        return true;
    }
    case ID_TABLE_COPY_SELECTED: {
        // The whole text is made before the clipboard is touched.
        auto source = kv::com::query<ITableSource>(w.GetTableSource().get());
        if (std::optional<QString> text = kv::tables::SelectedTableRowsText(
                source.get(), w.selectedRecords(), !w.noWholeNumberIds() && !w.idFieldHidden()))
            kv::tables::PutClipboardText(*text);
        return true;
    }
    default:
        return false;
    }
}
