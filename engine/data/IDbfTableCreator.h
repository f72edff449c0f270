#pragma once
// Makes a new dBase table from a field collection. The creator then stands for
// the new table: rows are made through its IEditableDataset inside an edit
// session (IEditSession) and reach the file when the session ends.
#include <cstdint>
#include <string>

#include "engine/data/IFields.h"
#include "platform/com/ComPtr.h"

struct IDbfTableCreator : IUnknown {
    static constexpr IID iid = kv::com::guid("{466176C3-0CFF-4AB4-B0D9-96A915F44EC1}");
    using Base = IUnknown;
    // Writes an empty table with the fields at path (an older table there is
    // replaced only once the new one is complete). flags is reserved (0).
    // False, with the reason in errorText(), when the table cannot be made.
    virtual bool createDbfTable(const std::string& path, IFields* fields, int32_t flags) = 0;
    // The fields as the table holds them: names cut to ten bytes and made
    // unique, lengths and decimals of the dBase columns.
    virtual kv::com::ComPtr<IFields> tableFields() = 0;
    // S_OK while everything asked so far is in the file; a failure code after
    // a failed creation, row or session end (the file then keeps its last
    // complete state).
    virtual HRESULT status() = 0;
    // Why the last step failed, naming the file; empty after success.
    virtual std::string errorText() = 0;
};
