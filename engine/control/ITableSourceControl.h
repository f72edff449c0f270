#pragma once
// The table-contents control contract: automation clients add, remove and
// enumerate the document's stand-alone tables through it.
#include "platform/com/ComPtr.h"

struct ITableSourceControl : IUnknown {
    static constexpr IID iid = kv::com::guid("{8259074E-AFA6-48B1-9C4A-917CC97DD203}");
    using Base = IUnknown;
    virtual HRESULT AddTableSource(IUnknown* tableSource) = 0;
    virtual HRESULT RemoveTableSource(IUnknown* tableSource) = 0;
    // The next table source in tree order after src (null: the first); null at the end.
    virtual HRESULT NextTableSourceItem(IUnknown* src, IUnknown** next) = 0;
};
