#include "tables/LayerTableWindowsOfTables.h"

#include "engine/carto/IFeatureLayer.h"
#include "tables/CDlgTable.h"

using kv::com::ComPtr;

namespace kv::tables {

namespace {
CDlgTable* layerWindow(QWidget* w) { return qobject_cast<CDlgTable*>(w); }
}  // namespace

QWidget* LayerTableWindowsOfTables::open(IUnknown* layer, int32_t mapId, QWidget* parent)
{
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    if (!featureLayer) return nullptr;
    auto* window = new CDlgTable(parent);
    window->SetLayer(featureLayer.get(), mapId);
    return window;
}

ComPtr<IUnknown> LayerTableWindowsOfTables::layerOf(QWidget* window)
{
    CDlgTable* t = layerWindow(window);
    return t ? ComPtr<IUnknown>(t->layer()) : ComPtr<IUnknown>();
}

void LayerTableWindowsOfTables::reload(QWidget* window, int mode)
{
    CDlgTable* t = layerWindow(window);
    if (!t) return;
    // A hidden window reads its rows when shown again (and its columns too
    // when the layer's fields are others by then).
    if (!t->isVisible()) t->reloadPendingOnShow();
    else if (mode == 3)
        t->RefreshEditedRows();
    else
        t->ReloadTableGrid(mode == 2);
}

void LayerTableWindowsOfTables::updateCaption(QWidget* window, bool)
{
    // The window asks its layer and map frame whether it is edited now.
    if (CDlgTable* t = layerWindow(window)) t->UpdateCaption();
}

void LayerTableWindowsOfTables::saveColumnLayout(QWidget* window)
{
    if (CDlgTable* t = layerWindow(window)) t->SaveColumnLayout();
}

}  // namespace kv::tables
