#include "panes/CKvTableSourceControl.h"

#include "engine/data/ITableSource.h"

using kv::com::ComPtr;

HRESULT CKvTableSourceControl::AddTableSource(IUnknown* tableSource)
{
    auto source = kv::com::query<ITableSource>(tableSource);
    if (tree_ && source) tree_->listTableSource(source.get());
    return S_OK;
}

HRESULT CKvTableSourceControl::RemoveTableSource(IUnknown* tableSource)
{
    auto source = kv::com::query<ITableSource>(tableSource);
    if (tree_ && source) tree_->unlistTableSource(source.get());
    return S_OK;
}

HRESULT CKvTableSourceControl::NextTableSourceItem(IUnknown* src, IUnknown** next)
{
    if (!next) return E_POINTER;
    *next = nullptr;
    auto source = kv::com::query<ITableSource>(src);
    if (!tree_) return S_OK;
    // A source given but not a table source is not listed: nothing follows it.
    if (src && !source) return S_OK;
    auto found = kv::com::query<ITableSource>(tree_->nextListedSource(source.get()).get());
    if (found) *next = found.query<IUnknown>().detach();
    return S_OK;
}
