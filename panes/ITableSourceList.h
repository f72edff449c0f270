#pragma once
// The table contents tree as its control object drives it: list a table
// source, take one off, walk the listed ones. The control outlives the tree
// for the clients that still hold it, so it must not know the tree's class:
// it reaches the tree through this face only, and the tree (CKvTableContent)
// implements it.
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

namespace kv::panes {

class ITableSourceList {
public:
    // Lists the source under its workspace and selects it (a name listed
    // already is not listed twice).
    virtual void listTableSource(ITableSource* source) = 0;
    // Takes the source's row off (its workspace stays).
    virtual void unlistTableSource(ITableSource* source) = 0;
    // The listed source after source in tree order (none given: the first).
    virtual kv::com::ComPtr<IUnknown> nextListedSource(ITableSource* source) = 0;

protected:
    // Not deleted through the face: the tree is a widget with its own owner.
    ~ITableSourceList() = default;
};

}  // namespace kv::panes
