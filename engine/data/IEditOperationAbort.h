#pragma once
// Answered beside IEditOperation by data whose session can drop an operation
// that failed half-way: every change made since startOperation is taken back
// and the operation closes without entering the history (no undo step, no
// edited event). Without an open operation it does nothing.
#include "platform/com/ComPtr.h"

struct IEditOperationAbort : IUnknown {
    static constexpr IID iid = kv::com::guid("{8E2B5C41-7D39-4A06-B1F8-3C5D9E6A2F17}");
    using Base = IUnknown;
    virtual void abortOperation() = 0;
};
