#pragma once
// The edit session of a stand-alone table: held by the table source in place
// of its data set while the table is edited. Rows read through the session
// show the kept edits; the data set itself changes only when they are saved.
// A data set with an edit session of its own (IEditOperation) keeps the
// edits there, rows added and deleted too; others keep changed values here
// and cannot add or delete rows in a session.
#include <map>

#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/data/IWorkspaceEdit.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_WorkspaceEdit = kv::com::guid("{8B872E27-95D2-479F-A74D-0E7BFDAFAAB5}");

class WorkspaceEdit : public kv::com::ComObject<IWorkspaceEdit, IEditableDataset, ITable, ILayerDataSource> {
public:
    // IWorkspaceEdit
    bool isEditing() override { return table_ != nullptr; }
    kv::com::ComPtr<IUnknown> endEditing() override;
    bool startEditing(IUnknown* dataset) override;
    HRESULT saveEdits() override;
    bool hasEdits() override;
    // Through the data set's own session, which keeps the history of its
    // edits; values kept here have none.
    bool undoEdit() override;
    bool redoEdit() override;
    // IEditableDataset: a new row of the data set, stored into the session.
    kv::com::ComPtr<ITableRow> createTableRow() override;
    // ITable: the wrapped table's rows with the kept edits.
    kv::com::ComPtr<IFields> tableFields() override;
    int32_t rowCount() override;
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;
    // ILayerDataSource: the wrapped data set's.
    std::string typeText() override;
    std::string path() override;

    // The edits a row stored: field index -> value, by row id.
    using RowEdits = std::map<int32_t, FieldValue>;
    void keep(int32_t rowId, const RowEdits& edits);
    const RowEdits* kept(int32_t rowId) const;
    kv::com::ComPtr<ITableRow> wrap(kv::com::ComPtr<ITableRow> row);

private:
    ITable* requireTable(const IID& iid);
    kv::com::ComPtr<IUnknown> dataset_;
    kv::com::ComPtr<ITable> table_;
    std::map<int32_t, RowEdits> kept_;
    // The data set's own session, when it has one and it started.
    kv::com::ComPtr<IEditOperation> own_;
};

}  // namespace kv::engine
