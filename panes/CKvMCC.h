#pragma once
// The map contents tree's control object: the contents-control contract over
// the program's own tree. Whoever makes the tree makes its control; the tree
// knows nothing of it. Holders may keep it after the tree is gone; its
// members then do nothing and give empty results.
#include <QObject>
#include <QPointer>

#include "engine/control/IMapContentCtrl.h"
#include "panes/IMapContentTree.h"
#include "platform/com/ComObject.h"

class CKvMCC : public kv::com::ComObject<IMapContentCtrl2> {
public:
    // Tree is a widget with the tree's face: the control follows the
    // widget's life, so the tree need not tell it when it goes.
    template <class Tree>
    explicit CKvMCC(Tree* tree) : tree_(tree), widget_(static_cast<QObject*>(tree))
    {
    }

    void setFont(const QFont& font) override;
    QFont font() override;
    kv::com::ComPtr<IMap> map() override;
    void setCommandTarget(IUnknown* target) override;
    kv::com::ComPtr<IUnknown> currentTool() override;
    void setCurrentTool(IUnknown* tool) override;
    kv::com::ComPtr<IUnknown> hitTest(int32_t x, int32_t y) override;
    kv::com::ComPtr<IUnknown> selectedObject() override;
    void selectObject(IUnknown* object) override;
    void refresh(IUnknown* object) override;
    void setFillLegendPath(const int32_t* points, int32_t count) override;
    void setLineLegendPath(const int32_t* points, int32_t count) override;
    void expandObject(IUnknown* object) override;
    void collapseObject(IUnknown* object) override;
    kv::com::ComPtr<IUnknown> nextSelectedObject(IUnknown* object) override;

private:
    // The tree while its widget lives; none once it is gone.
    kv::panes::IMapContentTree* tree() const { return widget_ ? tree_ : nullptr; }

    kv::panes::IMapContentTree* tree_;
    QPointer<QObject> widget_;
};

// The contents control of an object; none when it has none.
kv::com::ComPtr<IMapContentCtrl> QueryContentsControl(IUnknown* object);
// Rebuilds the object's row through the control.
void RefreshContentsControl(IMapContentCtrl* control, IUnknown* object);
