#pragma once
// The table contents' control object, made with the tree by its pane: clients
// add, remove and enumerate table sources through it. A control still held by
// a client after its tree went answers every call with S_OK and does nothing.
#include <QObject>
#include <QPointer>

#include "engine/control/ITableSourceControl.h"
#include "panes/ITableSourceList.h"
#include "platform/com/ComObject.h"

class CKvTableSourceControl : public kv::com::ComObject<ITableSourceControl> {
public:
    // Tree is a widget with the tree's face: the control follows the
    // widget's life, so the tree need not tell it when it goes.
    template <class Tree>
    explicit CKvTableSourceControl(Tree* tree) : tree_(tree), widget_(static_cast<QObject*>(tree))
    {
    }

    HRESULT AddTableSource(IUnknown* tableSource) override;
    HRESULT RemoveTableSource(IUnknown* tableSource) override;
    HRESULT NextTableSourceItem(IUnknown* src, IUnknown** next) override;

private:
    // The tree while its widget lives; none once it is gone.
    kv::panes::ITableSourceList* tree() const { return widget_ ? tree_ : nullptr; }

    kv::panes::ITableSourceList* tree_;
    QPointer<QObject> widget_;
};
