#pragma once
// The table contents' control object, owned by the tree: clients add, remove
// and enumerate table sources through it. A control still held by a client
// after its tree went answers every call with S_OK and does nothing.
#include "engine/control/ITableSourceControl.h"
#include "panes/ITableSourceList.h"
#include "platform/com/ComObject.h"

class CKvTableSourceControl : public kv::com::ComObject<ITableSourceControl> {
public:
    explicit CKvTableSourceControl(kv::panes::ITableSourceList* tree) : tree_(tree) {}
    void detach() { tree_ = nullptr; }

    HRESULT AddTableSource(IUnknown* tableSource) override;
    HRESULT RemoveTableSource(IUnknown* tableSource) override;
    HRESULT NextTableSourceItem(IUnknown* src, IUnknown** next) override;

private:
    kv::panes::ITableSourceList* tree_;
};
