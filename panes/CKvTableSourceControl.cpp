/*
 * Passes a client's add, remove and enumerate calls on to the tree's list, after asking each
 * object it is given for ITableSource.
 */
#include "panes/CKvTableSourceControl.h"

#include "engine/data/ITableSource.h"

using kv::com::ComPtr;

HRESULT CKvTableSourceControl::AddTableSource(IUnknown* tableSource)
{
    auto source = kv::com::query<ITableSource>(tableSource);
    auto* tree = this->tree();
    // An object that is no table source is passed over, and the client still gets S_OK.
    if (tree && source) tree->listTableSource(source.get());
    return S_OK;
}

HRESULT CKvTableSourceControl::RemoveTableSource(IUnknown* tableSource)
{
    auto source = kv::com::query<ITableSource>(tableSource);
    auto* tree = this->tree();
    if (tree && source) tree->unlistTableSource(source.get());
    return S_OK;
}

HRESULT CKvTableSourceControl::NextTableSourceItem(IUnknown* src, IUnknown** next)
{
    if (!next) return E_POINTER;
    *next = nullptr;
    auto source = kv::com::query<ITableSource>(src);
    auto* tree = this->tree();
    if (!tree) return S_OK;
    // A source given but not a table source is not listed: nothing follows it.
    if (src && !source) return S_OK;
    // Only a null src comes this far without a source, and the tree is then asked with null.
    auto found = kv::com::query<ITableSource>(tree->nextListedSource(source.get()).get());
    if (found) *next = found.query<IUnknown>().detach();
    return S_OK;
}
