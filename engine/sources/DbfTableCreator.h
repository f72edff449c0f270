#pragma once
// The dBase table creator: a new table made through the format table's dBase
// format in a staging folder beside the target, filled inside one edit
// session, checked by reading it back and only then put in the target's
// place with its companion files, all or nothing (FileSetSwap). A failed
// step leaves the target and its companions as they were and reports the reason.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IDbfTableCreator.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IWorkspaceEdit.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_DbfTableCreator = kv::com::guid("{198ABC33-1EB8-4CF5-A247-39AA2AE1B4B6}");

// Column names a dBase table can hold: each cut to ten bytes (whole UTF-8
// characters) and, where names then agree without regard to case, the later
// ones numbered ("Populati_1"). Empty names become "FIELD".
std::vector<std::string> dbaseFieldNames(const std::vector<std::string>& names);

class DbfTableCreator : public kv::com::ComObject<IDbfTableCreator, IEditableDataset, IEditSession> {
public:
    DbfTableCreator();
    ~DbfTableCreator() override;

    // IDbfTableCreator
    bool createDbfTable(const std::string& path, IFields* fields, int32_t flags) override;
    kv::com::ComPtr<IFields> tableFields() override;
    HRESULT status() override { return status_; }
    std::string errorText() override { return error_; }
    // IEditableDataset: rows are taken only inside the edit session.
    kv::com::ComPtr<ITableRow> createTableRow() override;
    // IEditSession: one session fills the new table; its rows reach the file
    // when it ends (status() tells whether they did). A second session, or
    // one before a table was made, does not start.
    bool startEdit() override;
    void endEdit() override;
    int32_t editState() override;

    // Writes one row of the session (the rows call it when stored); gives its
    // record number.
    int32_t writeRow(const std::vector<FieldValue>& values);

private:
    struct Staging;
    void fail(HRESULT hr, const std::string& text);
    std::unique_ptr<Staging> stage();
    void commit(Staging& s, int64_t rows);

    std::string path_;
    kv::com::ComPtr<IFields> fields_;
    std::unique_ptr<Staging> session_;
    bool filled_ = false;
    HRESULT status_ = S_OK;
    std::string error_;
};

}  // namespace kv::engine
