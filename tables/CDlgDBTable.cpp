/*
 * Shows a stand-alone table in a paged grid and keeps its selected and highlighted records as
 * sorted lists of positions. ReloadGrid is the centre: it takes the table again from the source,
 * reads the dataset's selection, hands the grid its row keys and sets the marks, while FillPage
 * supplies the cell values for the keys it is given. The selection travels to and from a dataset
 * through the values of the field "Value", and pushingSelection_ keeps the window from answering
 * its own changes. Dataset events and editing changes that arrive while the window is hidden wait
 * in reloadPending_ until OnShown.
 */
#include "tables/CDlgDBTable.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/data/IWorkspaceEdit.h"
#include "resources/ids/Ids.h"
#include "tables/CellWriteBack.h"
#include "tables/GridLayout.h"
#include "tables/RecordOrdinals.h"
#include "tables/TableCalculatorCommands.h"
#include "tables/TableCommands.h"
#include "tables/TableFieldCommands.h"
#include "tables/TableFindCommands.h"
#include "tables/TableOutputCommands.h"
#include "tables/TableRecordCommands.h"
#include "tables/TableSelectionCommands.h"
#include "tables/TableSorting.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using namespace kv::ids;

namespace {
// Green marks stand for the highlighted records while only the selected ones are shown.
constexpr uint32_t kHighlightGreen = 0x00FF00;

// The whole number a record's "Value" stands for; none for another value.
std::optional<int32_t> selectableValue(const FieldValue& value)
{
    const std::optional<double> v = kv::engine::toNumber(value);
    // The range is tested before the cast, since converting a double outside int32_t is undefined.
    // 3.0 gives 3 and 3.5 gives none; NaN is unequal to itself and an infinity exceeds the limits,
    // so both give none.
    if (!v || *v != std::floor(*v) || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*v);
}
}  // namespace

CDlgDBTable::CDlgDBTable(QWidget* parent) : StandaloneTableWindow(parent)
{
    connect(newRecord_, &QPushButton::clicked, this, [this] { AddNewRecord(); });
    datasetSink_ = kv::com::make<EventSink<_IFeatureSelectionEvents>>([this](DISPID id, DISPPARAMS*) {
        if (id == kDispIdSelectionChanged) OnDatasetSelectionChanged();
    });
}

CDlgDBTable::~CDlgDBTable()
{
    datasetSink_->unadvise();
    // The handler captures this window, and the sink is a counted object that another holder could
    // keep longer, so the handler is taken out as well.
    datasetSink_->setHandler(nullptr);
}

void CDlgDBTable::SetDataset(IUnknown* dataset)
{
    // The former dataset is let go first, or its events would still reload a window that now
    // follows another one.
    datasetSink_->unadvise();
    dataset_ = dataset;
    // A data set without selection events is read again at each reload only.
    if (kv::com::query<ITableSelection>(dataset)) datasetSink_->advise(dataset);
}

void CDlgDBTable::OnDatasetSelectionChanged()
{
    // The window's own push raises the same event; answering it would reload the grid while the
    // selection is only partly handed over.
    if (pushingSelection_ || !source_) return;
    if (closed_ || neverShown_ || !isVisible()) {
        reloadPending_ = true;
        return;
    }
    ReloadGrid(false);
}

void CDlgDBTable::SetTableSource(IUnknown* source, bool editing)
{
    source_ = source;
    takeTable();
    // Set ahead of the call so that SetEditing sees no change: it then updates only the caption
    // and the button, and does not clear the selection or reload.
    editing_ = editing;
    SetEditing(editing);
    closed_ = false;
}

void CDlgDBTable::takeTable()
{
    auto ts = kv::com::query<ITableSource>(source_.get());
    // An object that is no ITableSource is taken to be the data itself.
    ComPtr<IUnknown> data = ts ? ts->dataset() : source_;
    table_ = kv::com::query<ITable>(data.get());
    // At most one of table_ and featureClass_ is set, the table having precedence; the other
    // methods rely on this when they test table_ first.
    featureClass_ = table_ ? ComPtr<IFeatureClass>() : kv::com::query<IFeatureClass>(data.get());
}

void CDlgDBTable::SetEditing(bool editing)
{
    const bool changed = editing != editing_;
    editing_ = editing;
    QString caption = LoadLocalizedString(IDS_TABLE);
    if (auto ts = kv::com::query<ITableSource>(source_.get())) caption += QString::fromStdString(ts->name());
    if (editing_) caption += QStringLiteral(" (") + LoadLocalizedString(IDS_EDITING) + QLatin1Char(')');
    setWindowTitle(caption);
    // New records are added to a table being edited; a raster's attribute table takes none.
    newRecord_->setVisible(editing_ && !dataset_);
    if (!changed) return;
    // Only a real switch of the editing state gets here. With a dataset that keeps a selection,
    // the next reload fills selected_ again from it.
    selected_.clear();
    highlighted_.clear();
    if (closed_ || neverShown_) {
        // Read in full when it shows again.
        table_ = nullptr;
        // With both pointers empty, OnShown chooses the full load that also rebuilds the columns.
        featureClass_ = nullptr;
        reloadPending_ = true;
        return;
    }
    if (isVisible()) ReloadGrid(false);
    else
        reloadPending_ = true;
}

void CDlgDBTable::SetSelectedRecords(std::vector<int32_t> positions)
{
    // The list must be ascending and without duplicates, because ReloadGrid uses it as row keys
    // and searches it by halves: 3, 1, 3 becomes 1, 3.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    selected_ = std::move(positions);
    // The push has to come before the reload, which reads the dataset's selection back and would
    // otherwise replace the new positions with the old ones.
    pushDatasetSelection();
    ReloadGrid(false);
}

void CDlgDBTable::pushDatasetSelection()
{
    auto selection = kv::com::query<ITableSelection>(dataset_.get());
    if (!selection || !table_) return;
    ComPtr<IFields> fields = table_->tableFields();
    const int32_t value = fields ? fields->find("Value") : -1;
    if (value == -1) return;
    // The rollback restores the flag on every way out, an exception included.
    const QScopedValueRollback<bool> pushing(pushingSelection_, true);
    // The dataset's selection is replaced, not added to. A record whose value is no whole number
    // gives nothing, so the next pull drops it from selected_.
    selection->clear();
    for (int32_t position : selected_)
        if (ComPtr<ITableRow> row = table_->row(position))
            if (const auto v = selectableValue(row->value(value))) selection->add(*v);
    // The map draws the cells of the selected values.
    if (CKestrava3View* v = view()) v->RefreshActiveView(0);
}

void CDlgDBTable::pullDatasetSelection()
{
    auto selection = kv::com::query<ITableSelection>(dataset_.get());
    if (!selection || !table_) return;
    ComPtr<IFields> fields = table_->tableFields();
    const int32_t value = fields ? fields->find("Value") : -1;
    if (value == -1) return;
    // Records are matched by value, not by position: if two records both hold 7 and 7 is selected,
    // both become selected, even if the user marked just one.
    std::vector<int32_t> selected;
    ComPtr<ITableCursor> rows = table_->rows(nullptr);
    while (ComPtr<ITableRow> row = rows ? rows->nextRow() : ComPtr<ITableRow>())
        if (const auto v = selectableValue(row->value(value)); v && selection->contains(*v)) selected.push_back(row->id());
    kv::tables::NormalisePositions(selected);
    // An unchanged selection leaves the highlighted records as they are.
    if (selected == selected_) return;
    selected_ = std::move(selected);
    // Highlighted records are among the selected ones.
    std::erase_if(highlighted_, [this](int32_t p) { return !std::binary_search(selected_.begin(), selected_.end(), p); });
}

void CDlgDBTable::AddNewRecord()
{
    if (!editing_ || dataset_) return;
    auto editable = table_ ? kv::com::query<IEditableDataset>(table_.get())
                           : kv::com::query<IEditableDataset>(featureClass_.get());
    if (!editable) return;
    // Counted before the store, so the count is the new record's position: 5 records occupy 0 to 4
    // and the new one gets 5.
    const int32_t before = table_ ? table_->rowCount() : CountFeatures(nullptr, featureClass_.get(), nullptr);
    ComPtr<ITableRow> row = editable->createTableRow();
    row->store();
    // The new record comes last; shown among the selected ones, it is selected.
    if (showMode_ == 1) {
        selected_.push_back(std::max(0, before));
        kv::tables::NormalisePositions(selected_);
    }
    ReloadGrid(false);
    grid_->setFocus();
    // Grid row 0 is not a record, so records start at row 1 and a last row below 1 means there is
    // nothing to go to.
    const int last = grid_->GetRowCount() - 1;
    if (last < 1) return;
    grid_->ScrollToCell(last, 1);
    grid_->SetCurrentCell(last, 1);
}

void CDlgDBTable::HighlightRow(int row)
{
    // Rows outside the records shown are refused, and so is a row already marked, which keeps its
    // position from entering highlighted_ twice.
    if (row < 1 || row > recordsShown_ || grid_->GetRowMark(row)) return;
    grid_->SetRowMark(row, true);
    grid_->Redraw();
    highlighted_.push_back(grid_->GetRowData(row));
    std::sort(highlighted_.begin(), highlighted_.end());
    UpdateStatusText();
}

void CDlgDBTable::UnmarkHighlightedRows()
{
    // The list is emptied even if no row carries a mark; the redraw and the status text are spared
    // in that case.
    highlighted_.clear();
    bool any = false;
    for (int row = 1; row <= recordsShown_; ++row)
        if (grid_->GetRowMark(row)) {
            grid_->SetRowMark(row, false);
            any = true;
        }
    if (!any) return;
    grid_->Redraw();
    UpdateStatusText();
}

void CDlgDBTable::UndoEdit(bool redo)
{
    auto session = kv::com::query<IWorkspaceEdit>(table_.get());
    if (!session || !session->isEditing()) return;
    // The grid is read again only when the session reports that it took back or repeated an edit.
    if (redo ? session->redoEdit() : session->undoEdit()) ReloadGrid(false);
}

bool CDlgDBTable::CanAddFields()
{
    return kv::com::query<IEditableDataset>(table_.get()) || kv::com::query<IEditableDataset>(featureClass_.get());
}

// Commands: each family answers for its own ids.

bool CDlgDBTable::CommandEnabled(int id)
{
    // A family sets known when the id is its own, and only then does its answer count. A known but
    // disabled command thus returns false at once instead of being offered to the next family.
    bool known = false;
    // One line per family of commands.
    if (const bool on = dbTableSortCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableFieldCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableOutputCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableSelectionCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableRecordCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableFindCommandEnabled(*this, id, known); known) return on;
    if (const bool on = dbTableCalculatorCommandEnabled(*this, id, known); known) return on;
    // A command whose family is not built yet stays disabled.
    return false;
}

void CDlgDBTable::RunCommand(int id)
{
    // Disabled and unknown ids stop here, so the families below run only commands that are enabled
    // at this moment.
    if (!CommandEnabled(id)) return;
    // One line per family of commands.
    if (runDBTableSortCommand(*this, id)) return;
    if (runDBTableFieldCommand(*this, id)) return;
    if (runDBTableOutputCommand(*this, id)) return;
    if (runDBTableSelectionCommand(*this, id)) return;
    if (runDBTableRecordCommand(*this, id)) return;
    if (runDBTableFindCommand(*this, id)) return;
    if (runDBTableCalculatorCommand(*this, id)) return;
}

// Loading.

std::vector<int> CDlgDBTable::hiddenFieldIndexes(IFields* fields, IFieldInfos* infos)
{
    std::vector<int> hidden;
    if (infos) {
        for (int w = 0; w < fields->count(); ++w)
            if (ComPtr<IFieldInfo> e = infos->entry(w); e && e->hidden()) hidden.push_back(w);
        return hidden;
    }
    // The stored index is used only while the field there still has the stored name. If "AREA" was
    // hidden at 4 and now stands at 3, the name at 4 differs and the search gives 3; a field that
    // is gone is passed over.
    for (const HideFieldInfo& h : hideFieldInfos_) {
        ComPtr<IField> at = fields->field(h.index);
        if (at && at->name() == h.name) hidden.push_back(h.index);
        else if (const int found = fields->find(h.name); found >= 0)
            hidden.push_back(found);
    }
    return hidden;
}

void CDlgDBTable::ReloadGrid(bool rebuildColumns)
{
    if (!source_) return;
    SuspendForReload();
    // The layout is saved while the grid still has its columns and rows, as the clearing below
    // removes them. The first load has none to save.
    if (!firstLoad_) KeepGridLayoutForReload(*this);
    takeTable();
    // The data set's selection may have changed elsewhere (the map, identify results).
    pullDatasetSelection();
    ComPtr<IFields> fields = table_ ? table_->tableFields() : featureClass_ ? featureClass_->fields()
                                                                            : ComPtr<IFields>();
    // Columns are built anew on request, at the first load or when the fields differ from those
    // loaded; otherwise only the rows are cleared.
    const bool rebuild = rebuildColumns || firstLoad_ || FieldsDiffer(fields.get());
    if (rebuild) grid_->ClearAll();
    else
        grid_->ClearRows();
    ApplyGridLook(kHighlightGreen);

    if (rebuild) {
        if (!fields || fields->count() == 0) {
            // Leaving early still has to end the suspension begun by SuspendForReload.
            ResumeAfterReload(false);
            return;
        }
        auto infos = kv::com::query<IFieldInfos>(source_.get());
        BuildColumns(fields.get(), infos.get(), hiddenFieldIndexes(fields.get(), infos.get()));
    }

    const int32_t total = table_          ? table_->rowCount()
                          : featureClass_ ? CountFeatures(nullptr, featureClass_.get(), nullptr)
                                          : 0;
    recordsTotal_ = std::max(0, total);
    // Rows hold the records' positions: all of them, or the selected ones.
    std::vector<int32_t> keys;
    if (showMode_ == 0) {
        keys.resize(size_t(recordsTotal_));
        // A key is the record's position, so 3 records give the keys 0, 1, 2.
        for (int32_t i = 0; i < recordsTotal_; ++i) keys[size_t(i)] = i;
    } else {
        keys = selected_;
    }
    recordsShown_ = int(keys.size());
    grid_->SetRowKeys(std::move(keys));
    if (rebuild) SetSelectorWidth();
    // Marks: the selected records among all, or the highlighted among the selected.
    const std::vector<int32_t>& marked = showMode_ == 0 ? selected_ : highlighted_;
    const auto& rowKeys = grid_->rowKeys();
    // The search by halves needs ascending keys, which both lists above supply. With keys 2, 5, 9
    // a highlighted 5 is found at index 1 and marks grid row 2, because records begin at row 1. A
    // position without a row is ignored.
    for (int32_t key : marked) {
        auto it = std::lower_bound(rowKeys.begin(), rowKeys.end(), key);
        if (it != rowKeys.end() && *it == key) grid_->SetRowMark(int(it - rowKeys.begin()) + 1, true);
    }
    recordsSelected_ = int(selected_.size());
    RestoreGridLayoutAfterReload(*this, firstLoad_);
    ResumeAfterReload(table_ || featureClass_);
}

void CDlgDBTable::FillPage(const std::vector<int32_t>& keys, int firstRow)
{
    if (keys.empty()) return;
    // Looked up once for the page, before its rows are stored.
    LookUpFormatters(kv::com::query<IFieldInfos>(source_.get()).get());
    if (table_) {
        for (size_t i = 0; i < keys.size(); ++i) {
            ComPtr<ITableRow> row = table_->row(keys[i]);
            // A record gone since the reload leaves its row blank.
            if (!row) continue;
            StoreCacheRow(firstRow + int(i), row->id(), [&](int field) { return row->value(field); });
        }
        return;
    }
    if (!featureClass_) return;
    // Without a table the records are counted off a cursor over all of them.
    const auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    // A cursor only moves forward, so features are counted from the start up to the highest key.
    // Keys may come in any order: for 7, 3, 5 the positions 0 to 2 are passed over and the loop
    // ends on reaching 8. The check for empty keys above is what makes lo and hi valid to read.
    ComPtr<IFeatureCursor> cursor = featureClass_->search(nullptr);
    int32_t position = 0;
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) {
        if (position > *hi) break;
        if (position >= *lo)
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] == position) StoreCacheRow(firstRow + int(i), f->oid(), [&](int field) { return f->value(field); });
        ++position;
    }
}

std::optional<FieldValue> CDlgDBTable::RecordValue(int32_t key, int field)
{
    if (table_) {
        ComPtr<ITableRow> row = table_->row(key);
        if (!row) return std::nullopt;
        return row->value(field);
    }
    // Values by position are given for a table only; a feature class yields none.
    return std::nullopt;
}

bool CDlgDBTable::WriteCell(int row, int column, const QString& text)
{
    QString written = text;
    return ::WriteCellText(*this, row, column, written);
}

void CDlgDBTable::SortByGridColumn(int column, bool ascending) { SortRowsByColumn(*this, column, ascending); }

void CDlgDBTable::TurnFieldOff(int field, int displayColumn)
{
    // A column with no field behind it has nothing to store, so it is changed in the grid alone
    // and without a reload.
    if (field < 0) {
        grid_->SetColumnWidth(displayColumn, -1);
        grid_->Redraw();
        return;
    }
    // Stored first, because the rebuild asks hiddenFieldIndexes which columns to leave out.
    StoreFieldOff(field);
    ReloadGrid(true);
}

void CDlgDBTable::StoreFieldOff(int field)
{
    if (auto infos = kv::com::query<IFieldInfos>(source_.get())) {
        if (ComPtr<IFieldInfo> entry = infos->entry(field)) entry->setHidden(true);
    } else {
        ComPtr<IField> f = loadedFields() ? loadedFields()->field(field) : ComPtr<IField>();
        // Name and index are both kept so that hiddenFieldIndexes can find the field after the
        // fields have moved.
        hideFieldInfos_.push_back({field, f ? f->name() : std::string()});
    }
}

// Status, showing, selection.

void CDlgDBTable::StatusCounts(int& records, int& selected) const
{
    records = recordsShown_;
    // While only selected records are shown, the marks are the highlighted ones and are counted in
    // the grid; otherwise the selected list gives the number.
    selected = showMode_ == 1 ? grid_->GetMarkedRowCount() : int(selected_.size());
}

void CDlgDBTable::OnShown()
{
    if (!source_) return;
    // A window never shown, or one whose data SetEditing released, needs its columns built too; a
    // pending reload or a reopening needs only the rows.
    const bool full = neverShown_ || !(table_ || featureClass_);
    if (full) ReloadGrid(true);
    else if (reloadPending_ || closed_)
        ReloadGrid(false);
    reloadPending_ = false;
    closed_ = false;
    // The state passed is the current one, so this refreshes the caption and the new-record button
    // without another reload.
    SetEditing(editing_);
}

void CDlgDBTable::OnGridSelChange()
{
    std::vector<int32_t> keys;
    for (int row : grid_->MarkedRows()) keys.push_back(grid_->GetRowData(row));
    // Marked rows follow the grid's order, which need not be that of the positions, while both
    // lists must stay ascending for the searches elsewhere.
    std::sort(keys.begin(), keys.end());
    if (showMode_ == 1) highlighted_ = std::move(keys);
    else
        selected_ = std::move(keys);
    recordsSelected_ = int(selected_.size());
    UpdateStatusText();
    pushDatasetSelection();
}
