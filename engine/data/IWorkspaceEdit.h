#pragma once
// Edit sessions of stand-alone tables: a data set that can be edited, the
// session object that is held in its place while edits are made, and the
// text naming the workspace of a table source that has no data path.
#include <string>

#include "platform/com/ComPtr.h"

struct ITableRow;

// Offered by a data set whose rows can be written and whose fields can be
// added: it makes new rows, which the caller fills and stores.
struct IEditableDataset : IUnknown {
    static constexpr IID iid = kv::com::guid("{ECE30528-E9EE-4276-A142-BE30451A665E}");
    using Base = IUnknown;
    // A new row, not yet stored: the caller puts its values and stores it.
    // Throws the COM error when the data set takes no new rows.
    virtual kv::com::ComPtr<ITableRow> createTableRow() = 0;
};

// An edit session over one data set. Edits made through the session's rows
// are kept in the session until they are saved; ending the session drops
// what was not saved and gives the data set back.
struct IWorkspaceEdit : IUnknown {
    static constexpr IID iid = kv::com::guid("{9E1131FD-7DBC-4733-9E5E-D79AECDAD9DB}");
    using Base = IUnknown;
    virtual bool isEditing() = 0;
    // Ends the session; returns the data set it wrapped (none when it was not editing).
    virtual kv::com::ComPtr<IUnknown> endEditing() = 0;
    // Starts on a data set that can be edited; false when it cannot be.
    virtual bool startEditing(IUnknown* dataset) = 0;
    // Writes the kept edits to the data set; a failure keeps them.
    virtual HRESULT saveEdits() = 0;
    // Whether edits wait to be saved.
    virtual bool hasEdits() = 0;
    // Takes back the session's last edit not yet taken back, or makes the
    // last one taken back again; false when there is none (or the session
    // keeps no history).
    virtual bool undoEdit() = 0;
    virtual bool redoEdit() = 0;
};

// One text naming the workspace of a table source.
struct IWorkspaceText : IUnknown {
    static constexpr IID iid = kv::com::guid("{208C8FAE-864A-48FA-84A4-65B661F1512C}");
    using Base = IUnknown;
    virtual std::string workspaceText() = 0;
};
