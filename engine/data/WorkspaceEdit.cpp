/*
 * Stands between a table's users and its data set while the table is edited. startEditing settles
 * which of two routes the session takes: if the data set's own session starts, calls and rows pass
 * straight to it; otherwise rows and cursors are wrapped, and values stored on them gather in
 * kept_ by row id. On the second route saveEdits finds the edited rows again in the table and
 * writes the values into them. endEditing drops whatever was not saved, so saving has to come
 * first.
 */
#include "engine/data/WorkspaceEdit.h"

#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

using kv::com::ComError;
using kv::com::ComPtr;

namespace kv::engine {

namespace {

// A row read through a session: values set on it wait in the row until it is
// stored, then in the session until the session saves them.
class SessionRow : public kv::com::ComObject<ITableRow> {
public:
    SessionRow(WorkspaceEdit* session, ComPtr<ITableRow> base) : session_(session), base_(std::move(base)) {}
    FieldValue value(int32_t index) override
    {
        // The newest value wins: pending, then kept, then the table's. With 5 in the table, 7
        // stored and 9 just set, this gives 9, and 7 after discard(). The kept edits are looked up
        // on each read, so a row also shows what another row object with the same id has stored.
        if (auto it = pending_.find(index); it != pending_.end()) return it->second;
        if (const auto* kept = session_->kept(base_->id()))
            if (auto it = kept->find(index); it != kept->end()) return it->second;
        return base_->value(index);
    }
    void setValue(int32_t index, const FieldValue& value) override
    {
        // Checked now because the table's own row sees the value only when the session saves. With
        // 3 fields, the indexes 0 to 2 pass.
        auto fields = base_->fields();
        if (!fields || index < 0 || index >= fields->count())
            throw ComError(E_INVALIDARG, ITableRow::iid, "The row has no field " + std::to_string(index));
        pending_[index] = value;
    }
    ComPtr<IFields> fields() override { return base_->fields(); }
    int32_t id() override { return base_->id(); }
    void deleteRow() override
    {
        throw ComError(E_NOTIMPL, ITableRow::iid, "Rows cannot be deleted in a table's edit session");
    }
    void store() override
    {
        if (pending_.empty()) return;
        // Edits are kept by id, so rows without one would share a single entry and mix their
        // values.
        if (base_->id() < 0) throw ComError(E_FAIL, ITableRow::iid, "The row has no id to keep its edits under");
        session_->keep(base_->id(), pending_);
        pending_.clear();
    }
    void discard() override { pending_.clear(); }

private:
    // A counted reference, since value() and store() call into the session; the session holds no
    // rows, so no cycle arises.
    ComPtr<WorkspaceEdit> session_;
    ComPtr<ITableRow> base_;
    WorkspaceEdit::RowEdits pending_;
};

class SessionCursor : public kv::com::ComObject<ITableCursor> {
public:
    SessionCursor(WorkspaceEdit* session, ComPtr<ITableCursor> base) : session_(session), base_(std::move(base)) {}
    // wrap() passes null on, so the end of the table's cursor is the end of this one.
    ComPtr<ITableRow> nextRow() override { return session_->wrap(base_ ? base_->nextRow() : nullptr); }

private:
    ComPtr<WorkspaceEdit> session_;
    ComPtr<ITableCursor> base_;
};

}  // namespace

bool WorkspaceEdit::startEditing(IUnknown* dataset)
{
    // A running session is never replaced; it has to end first.
    if (table_) return false;
    auto table = kv::com::query<ITable>(dataset);
    // Tested before any member changes, so a refused data set leaves the session idle.
    if (!table || !kv::com::query<IEditableDataset>(dataset)) return false;
    dataset_ = dataset;
    table_ = table;
    kept_.clear();
    own_ = kv::com::query<IEditOperation>(dataset);
    bool started = false;
    // The own session counts only if it returns S_OK and also reports that it started. Otherwise
    // the edits are kept here, and startEditing still succeeds.
    if (own_ && (own_->startEditing(started) != S_OK || !started)) own_ = nullptr;
    return true;
}

bool WorkspaceEdit::hasEdits() { return own_ ? own_->pendingEdits() > 0 : !kept_.empty(); }

bool WorkspaceEdit::undoEdit()
{
    if (!table_ || !own_) return false;
    // Success is read from the count of pending edits: going from 3 to 2 is an undo, staying at 0
    // means there was nothing to undo.
    const int32_t before = own_->pendingEdits();
    own_->undo(1);
    return own_->pendingEdits() < before;
}

bool WorkspaceEdit::redoEdit()
{
    if (!table_ || !own_) return false;
    const int32_t before = own_->pendingEdits();
    own_->redo(1);
    // The reverse of undoEdit(): a redone edit raises the count.
    return own_->pendingEdits() > before;
}

ComPtr<ITableRow> WorkspaceEdit::createTableRow()
{
    // Called for its check alone, so that an ended session is reported as such and not as a table
    // that cannot take rows.
    requireTable(IEditableDataset::iid);
    auto editable = kv::com::query<IEditableDataset>(dataset_.get());
    if (!own_ || !editable)
        throw ComError(E_NOTIMPL, IEditableDataset::iid, "Rows cannot be added to " + path() + " in an edit session");
    return editable->createTableRow();
}

ComPtr<IUnknown> WorkspaceEdit::endEditing()
{
    // Taken before the members are cleared, so the caller receives a live reference to the data
    // set.
    ComPtr<IUnknown> dataset = dataset_;
    if (own_) own_->stopEditing();
    own_ = nullptr;
    dataset_ = nullptr;
    table_ = nullptr;
    kept_.clear();
    return dataset;
}

HRESULT WorkspaceEdit::saveEdits()
{
    // Drops the reason left by an earlier call, so that it is not taken for this one's.
    kv::com::clearErrorInfo();
    if (!table_) return E_UNEXPECTED;
    if (own_) {
        // A failure keeps the data set's session and its reason; the
        // status is negative, as callers test it.
        const HRESULT hr = own_->saveEdits();
        // S_FALSE is positive and would pass a test for negative values, so anything but S_OK
        // becomes E_FAIL.
        return hr == S_OK ? S_OK : E_FAIL;
    }
    if (kept_.empty()) return S_OK;
    try {
        // The rows are gathered first: writing while a cursor reads the same
        // data is not safe for every format.
        std::vector<ComPtr<ITableRow>> rows;
        auto cursor = table_->rows(nullptr);
        while (cursor)
            if (auto r = cursor->nextRow()) {
                if (kept_.count(r->id())) rows.push_back(r);
            } else {
                break;
            }
        for (auto& r : rows) {
            // These rows come from table_ without a SessionRow around them, so setValue and store
            // reach the data set and not kept_.
            for (const auto& [index, value] : kept_.at(r->id())) r->setValue(index, value);
            r->store();
        }
        // Written through to the file, so that a failure shows here and not later.
        if (auto edit = kv::com::query<IFeatureClassEdit>(dataset_.get())) edit->flush();
        // With edits kept for 3 ids and only 2 rows found, the save fails although those 2 are
        // already written. kept_ is cleared only after full success, so a failed save leaves the
        // edits visible and a later one writes them all again.
        if (rows.size() != kept_.size())
            throw ComError(E_FAIL, IWorkspaceEdit::iid, "Some edited rows are no longer in the table");
        kept_.clear();
        return S_OK;
    } catch (...) {
        return kv::com::resultOfCaughtError();
    }
}

// The pointer is borrowed from table_ and is good only until endEditing().
ITable* WorkspaceEdit::requireTable(const IID& iid)
{
    if (!table_) throw ComError(E_UNEXPECTED, iid, "The edit session has ended");
    return table_.get();
}

ComPtr<IFields> WorkspaceEdit::tableFields() { return requireTable(ITable::iid)->tableFields(); }
int32_t WorkspaceEdit::rowCount() { return requireTable(ITable::iid)->rowCount(); }
ComPtr<ITableRow> WorkspaceEdit::row(int32_t position)
{
    // The data set's own session shows its edits in its own rows.
    ITable* table = requireTable(ITable::iid);
    return own_ ? table->row(position) : wrap(table->row(position));
}

ComPtr<ITableCursor> WorkspaceEdit::rows(IFeatureFilter* filter)
{
    ITable* table = requireTable(ITable::iid);
    if (own_) return table->rows(filter);
    return kv::com::make<SessionCursor>(this, table->rows(filter)).query<ITableCursor>();
}

std::string WorkspaceEdit::typeText()
{
    auto src = kv::com::query<ILayerDataSource>(dataset_.get());
    return src ? src->typeText() : std::string();
}

std::string WorkspaceEdit::path()
{
    auto src = kv::com::query<ILayerDataSource>(dataset_.get());
    return src ? src->path() : std::string();
}

void WorkspaceEdit::keep(int32_t rowId, const RowEdits& edits)
{
    RowEdits& row = kept_[rowId];
    // Merges field by field, the later value winning: {1: a, 2: b} followed by {2: c} leaves {1:
    // a, 2: c}.
    for (const auto& [index, value] : edits) row[index] = value;
}

const WorkspaceEdit::RowEdits* WorkspaceEdit::kept(int32_t rowId) const
{
    auto it = kept_.find(rowId);
    // Points into kept_, so it must not be held across a save or the end of the session, which
    // clear the map.
    return it == kept_.end() ? nullptr : &it->second;
}

ComPtr<ITableRow> WorkspaceEdit::wrap(ComPtr<ITableRow> row)
{
    if (!row) return {};
    return kv::com::make<SessionRow>(this, std::move(row)).query<ITableRow>();
}

}  // namespace kv::engine
