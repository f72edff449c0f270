/*
 * Passes each control call on to the map contents tree, fetching the pointer through tree() every
 * time because the widget may have gone since the last call.
 */
#include "panes/CKvMCC.h"

using kv::com::ComPtr;

void CKvMCC::setFont(const QFont& font)
{
    if (auto* t = tree()) t->setContentsFont(font);
}

QFont CKvMCC::font()
{
    auto* t = tree();
    return t ? t->contentsFont() : QFont();
}

ComPtr<IMap> CKvMCC::map()
{
    auto* t = tree();
    return t ? t->shownMap() : ComPtr<IMap>();
}

void CKvMCC::setCommandTarget(IUnknown* target)
{
    // Keeps the object alive during the call, even if the tree lets go of its own reference on the
    // way. The other members that take an object do the same.
    ComPtr<IUnknown> hold(target);
    if (auto* t = tree()) t->SetCommandTarget(target);
}

ComPtr<IUnknown> CKvMCC::currentTool()
{
    auto* t = tree();
    return t ? t->currentTool() : ComPtr<IUnknown>();
}

void CKvMCC::setCurrentTool(IUnknown* tool)
{
    ComPtr<IUnknown> hold(tool);
    if (auto* t = tree()) t->SetCurrentTool(tool);
}

ComPtr<IUnknown> CKvMCC::hitTest(int32_t x, int32_t y)
{
    auto* t = tree();
    return t ? t->HitTestObject(x, y) : ComPtr<IUnknown>();
}

ComPtr<IUnknown> CKvMCC::selectedObject()
{
    auto* t = tree();
    // Null as the starting point asks for the first selected object.
    return t ? t->NextSelectedObject(nullptr) : ComPtr<IUnknown>();
}

void CKvMCC::selectObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (auto* t = tree()) t->SelectObject(object);
}

void CKvMCC::refresh(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (auto* t = tree()) t->RebuildLayerNode(object);
}

void CKvMCC::setFillLegendPath(const int32_t* points, int32_t count)
{
    // The count is in points, so the array holds twice as many numbers, x before y.
    if (auto* t = tree()) t->SetFillLegendPath(points, count);
}

void CKvMCC::setLineLegendPath(const int32_t* points, int32_t count)
{
    if (auto* t = tree()) t->SetLineLegendPath(points, count);
}

void CKvMCC::expandObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (auto* t = tree()) t->ExpandObject(object);
}

void CKvMCC::collapseObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    if (auto* t = tree()) t->CollapseObject(object);
}

ComPtr<IUnknown> CKvMCC::nextSelectedObject(IUnknown* object)
{
    ComPtr<IUnknown> hold(object);
    auto* t = tree();
    return t ? t->NextSelectedObject(object) : ComPtr<IUnknown>();
}

ComPtr<IMapContentCtrl> QueryContentsControl(IUnknown* object) { return kv::com::query<IMapContentCtrl>(object); }

void RefreshContentsControl(IMapContentCtrl* control, IUnknown* object)
{
    // Accepts a null control, so the result of QueryContentsControl can be passed on untested.
    if (control) control->refresh(object);
}
