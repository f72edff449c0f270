/*
 * Finds and replaces text in attribute tables, judging a match by the text a cell shows, not by
 * the stored value. The step search walks the grid cell by cell and reads row texts in blocks.
 * Replace-all goes through the records, with a cursor for a layer and by grid row for a
 * stand-alone table; it stores or discards each record as a whole and counts the outcomes. Only
 * afterwards is the page cache cleared and the grid redrawn, and refusals are reported in one
 * message at the end.
 */
#include "tables/TableFindReplace.h"

#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CellWriteBack.h"
#include "tables/FindReplaceRules.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/TablePageCache.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using kv::tables::TableWindow;

namespace {

// The rows' texts as the cells show them, read a block at a time in the
// direction of the search.
class RowTexts {
public:
    RowTexts(TableWindow& window, bool down) : window_(window), down_(down) {}
    const QString& text(int row, int dataColumn)
    {
        if (!page_.holdsRow(row)) {
            // A search down reads from the wanted row on, a search up reads the block that ends
            // with it, so the rows met next are already held. Going up from row 300 reads from row
            // 45 (300 - 256 + 1); from row 100 the start is held at 1.
            const int first = down_ ? row : std::max(1, row - kBlock + 1);
            window_.ReadRowTexts(first, kBlock, page_);
        }
        return page_.text(row, dataColumn);
    }
    // After a write: the texts read before are stale.
    void forget() { page_.clear(); }

private:
    static constexpr int kBlock = 256;
    TableWindow& window_;
    bool down_;
    kv::tables::TablePageCache page_;
};

// The display column whose heading is the name; -1 for none (or no name).
int columnOfHeading(TableWindow& window, const QString& name)
{
    if (name.isEmpty()) return -1;
    CKvgrid* grid = window.grid();
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == name) return c;
    return -1;
}

// The data columns whose fields Replace All changes: those shown in the
// window (the one headed by the field name, when one is).
std::vector<int> columnsToChange(TableWindow& window, const QString& field)
{
    std::vector<int> data;
    const int only = columnOfHeading(window, field);
    CKvgrid* grid = window.grid();
    for (int c = 1; c < grid->GetColumnCount(); ++c) {
        if (only >= 0 && c != only) continue;
        // A width of -1 marks a hidden column, which Replace All must not change unseen.
        if (grid->GetColumnWidth(c) == -1) continue;
        const int d = grid->GetDataColumn(c);
        if (window.FieldOfDataColumn(d) >= 0) data.push_back(d);
    }
    return data;
}

struct Change {
    int32_t field;
    QString text;
};

// The new texts of a record's fields that match; empty when none does.
template <class ValueOf>
std::vector<Change> changesOf(TableWindow& window, const std::vector<int>& columns, const FindReplaceRequest& q,
                              ValueOf&& valueOf)
{
    std::vector<Change> changes;
    for (int d : columns) {
        const int32_t field = window.FieldOfDataColumn(d);
        // The formatted text is both matched and rewritten, so the new value is later rebuilt from
        // what the cell shows. valueOf hides whether the value comes from a feature or a table
        // row.
        const QString shown = window.FormatCell(d, valueOf(field));
        if (FindReplaceMatches(shown, q.find, q.wholeWord, q.matchCase))
            changes.push_back({field, FindReplaceResult(shown, q.find, q.replacement, q.wholeWord, q.matchCase)});
    }
    return changes;
}

int32_t fieldType(IFields* fields, int32_t field)
{
    ComPtr<IField> definition = fields ? fields->field(field) : ComPtr<IField>();
    return definition ? definition->type() : 0;
}

void tellRefused(QWidget* parent, int refused)
{
    if (refused > 0) ReportCellWriteFailed(parent);
}

}  // namespace

int FindNextInGrid(TableWindow& window, const FindReplaceRequest& q, bool replace, QWidget* focusBack)
{
    CKvgrid* grid = window.grid();
    int row = -1, column = -1;
    grid->GetCurrentCell(row, column);
    const bool down = q.direction != 0;
    RowTexts texts(window, down);
    bool changed = false;
    if (replace) {
        // These cases end the call without a search and without the completion message.
        if (row <= 0 || column <= 0 || q.replacement == q.find) return 0;
        grid->view()->setFocus();
        grid->ScrollToCell(row, column);
        const QString shown = texts.text(row, grid->GetDataColumn(column));
        if (FindReplaceMatches(shown, q.find, q.wholeWord, q.matchCase)) {
            const QPointer<TableWindow> alive(&window);
            changed = window.WriteCellText(row, column, FindReplaceResult(shown, q.find, q.replacement, q.wholeWord, q.matchCase));
            // A refusal's message runs its own event loop, in which the
            // window may have gone or read its rows again.
            if (!alive) return 0;
            texts.forget();
        }
    }
    // Counted only now, because the write above may have led the window to read its rows again.
    const int rows = grid->GetRowCount();
    const int columns = grid->GetColumnCount();
    if (row > 0 && column > 0) {
        // Stepping off the current cell keeps it from being found again. The step may leave the
        // row, which the loops accept: with 5 columns and the current cell in column 4, a search
        // down starts at column 5, skips the inner loop and goes on at column 1 of the next row.
        column += down ? 1 : -1;
    } else {
        row = 1;
        column = 1;
    }
    const int only = columnOfHeading(window, q.field);
    // Each later row is entered at the end the search comes from: column 1 going down, the last
    // column going up. Row 0, the headings, ends the search.
    for (; row > 0 && row < rows; row += down ? 1 : -1, column = down ? 1 : columns - 1) {
        for (; column > 0 && column < columns; column += down ? 1 : -1) {
            if (only >= 0 && column != only) continue;
            if (!FindReplaceMatches(texts.text(row, grid->GetDataColumn(column)), q.find, q.wholeWord, q.matchCase))
                continue;
            grid->view()->setFocus();
            grid->SetCurrentCell(-1, -1);
            grid->ScrollToCell(row, column);
            grid->SetCurrentCell(row, column);
            if (changed) grid->Redraw();
            if (focusBack) {
                focusBack->activateWindow();
                focusBack->setFocus();
            }
            return 1;
        }
    }
    // Nothing more was found, but a replaced cell still has to show its new text.
    if (changed) grid->Redraw();
    kv::framework::UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_SEARCH_HAS_COMPLETED), QString(),
                                      kv::framework::MB_OK, focusBack ? focusBack : &window);
    return 0;
}

bool ReplaceAllInTable(LayerTableWindow& window, const FindReplaceRequest& q)
{
    if (q.replacement == q.find || !window.IsEditable()) return false;
    ComPtr<IFeatureLayer> layer = window.layer();
    ComPtr<IFeatureClass> features = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    const std::vector<int> columns = columnsToChange(window, q.field);
    if (!features || columns.empty()) return false;
    ComPtr<IFeatureFilter> filter;
    // In show mode 1 a selection that is not empty narrows the cursor to its features; otherwise
    // the filter stays null.
    if (window.showMode() == 1)
        if (auto selection = layer.query<IFeatureSelection>(); selection && selection->count() > 0)
            filter = GetSelectionFilter(selection.get());
    ComPtr<IFields> fields = features->fields();

    // The matching features first, then their changes: the cursor is not
    // read while the features it hands out change.
    std::vector<std::pair<ComPtr<IFeature>, std::vector<Change>>> matched;
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), filter.get(), layer.get());
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) {
        std::vector<Change> changes = changesOf(window, columns, q, [&](int32_t field) { return f->value(field); });
        if (!changes.empty()) matched.emplace_back(f, std::move(changes));
    }
    cursor = nullptr;
    if (matched.empty()) return false;

    int stored = 0, refused = 0;
    {
        // Locals are destroyed in reverse order, so the layer operation ends inside the undo
        // group, and the braces end both before the views are refreshed.
        EditUndoGroup step;
        LayerOperation operation(layer.get());
        for (auto& [feature, changes] : matched) {
            auto edit = feature.query<IFeatureEdit>();
            if (!edit) {
                ++refused;
                continue;
            }
            try {
                for (const Change& c : changes)
                    feature->setValue(c.field, TypedFieldValue(fieldType(fields.get(), c.field), c.text));
                // A ComError from setValue skips this call, so a record is never stored with only
                // some of its changes. The loop then goes on with the next feature.
                edit->store();
                ++stored;
            } catch (const kv::com::ComError&) {
                // A value the field refuses: this record stays as it was.
                edit->discard();
                ++refused;
            }
        }
    }
    if (stored > 0) {
        // The cached row texts go before the redraw, which could otherwise show the old values.
        window.InvalidatePageCache();
        window.grid()->Redraw();
        frameEditing().refreshAttributeViews(1);
        if (CKestrava3View* view = TableWindow::view()) view->RefreshActiveView(0);
    }
    // Comes after the refresh: once the message returns, only the local count is used, not the
    // window.
    tellRefused(&window, refused);
    return stored > 0;
}

// Unlike the layer version, this one opens no undo group or layer operation and writes each record
// as soon as its changes are known. It walks the grid's rows, so only records listed there are
// touched.
bool ReplaceAllInTable(StandaloneTableWindow& window, const FindReplaceRequest& q)
{
    if (q.replacement == q.find || !window.IsEditable()) return false;
    ComPtr<ITable> table = window.table();
    const std::vector<int> columns = columnsToChange(window, q.field);
    if (!window.GetTableSource() || !table || columns.empty()) return false;
    ComPtr<IFields> fields = table->tableFields();
    CKvgrid* grid = window.grid();
    int stored = 0, refused = 0;
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        // The row data is what the table looks records up by. A row that yields no record is
        // passed over and not counted as refused.
        ComPtr<ITableRow> record = table->row(grid->GetRowData(row));
        if (!record) continue;
        std::vector<Change> changes = changesOf(window, columns, q, [&](int32_t field) { return record->value(field); });
        if (changes.empty()) continue;
        try {
            for (const Change& c : changes)
                record->setValue(c.field, TypedFieldValue(fieldType(fields.get(), c.field), c.text));
            record->store();
            ++stored;
        } catch (const kv::com::ComError&) {
            record->discard();
            ++refused;
        }
    }
    if (stored > 0) {
        window.InvalidatePageCache();
        grid->Redraw();
    }
    tellRefused(&window, refused);
    return stored > 0;
}
