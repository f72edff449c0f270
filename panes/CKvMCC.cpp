#include "panes/CKvMCC.h"

using kv::com::ComPtr;

void CKvMCC::setFont(const QFont& font)
{
    if (tree_) tree_->setContentsFont(font);
}

QFont CKvMCC::font() { return tree_ ? tree_->contentsFont() : QFont(); }

ComPtr<IMap> CKvMCC::map() { return tree_ ? tree_->shownMap() : ComPtr<IMap>(); }

void CKvMCC::setCommandTarget(IUnknown* target)
{
    ComPtr<IUnknown> hold(target);
    if (tree_) tree_->SetCommandTarget(target);
}

ComPtr<IUnknown> CKvMCC::currentTool() { return tree_ ? tree_->currentTool() : ComPtr<IUnknown>(); }

void CKvMCC::setCurrentTool(IUnknown* tool)
{
    ComPtr<IUnknown> hold(tool);
    if (tree_) tree_->SetCurrentTool(tool);
}

ComPtr<IUnknown> CKvMCC::hitTest(int32_t x, int32_t y) { return tree_ ? tree_->HitTestObject(x, y) : ComPtr<IUnknown>(); }

ComPtr<IUnknown> CKvMCC::selectedObject() { return tree_ ? tree_->NextSelectedObject(nullptr) : ComPtr<IUnknown>(); }

void CKvMCC::selectObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (tree_) tree_->SelectObject(object);
}

void CKvMCC::refresh(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (tree_) tree_->RebuildLayerNode(object);
}

void CKvMCC::setFillLegendPath(const int32_t* points, int32_t count)
{
    if (tree_) tree_->SetFillLegendPath(points, count);
}

void CKvMCC::setLineLegendPath(const int32_t* points, int32_t count)
{
    if (tree_) tree_->SetLineLegendPath(points, count);
}

void CKvMCC::expandObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (tree_) tree_->ExpandObject(object);
}

void CKvMCC::collapseObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (tree_) tree_->CollapseObject(object);
}

ComPtr<IUnknown> CKvMCC::nextSelectedObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    return tree_ ? tree_->NextSelectedObject(object) : ComPtr<IUnknown>();
}

ComPtr<IMapContentCtrl> QueryContentsControl(IUnknown* object) { return kv::com::query<IMapContentCtrl>(object); }

void RefreshContentsControl(IMapContentCtrl* control, IUnknown* object)
{
    if (control) control->refresh(object);
}
