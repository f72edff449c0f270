// The attribute-table windows of feature layers that the map pane keeps:
// Open Table makes a layer's window once and shows it again later; the pane
// reloads, re-captions and saves the layouts of all of them, and destroys a
// layer's window when the layer leaves the map. A raster layer's attribute
// table opens among the table contents' windows instead.
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IFeature.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/ILayerTableWindows.h"
#include "panes/ITableWindows.h"
#include "panes/InstallPanes.h"

using kv::com::ComPtr;

QWidget* CWorkSpaceBar::FindTableWindow(IUnknown* layer) const
{
    if (!layer) return nullptr;
    for (const auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> shown = layerTableWindows().layerOf(w.data());
        if (shown.get() == layer || kv::com::sameObject(shown.get(), layer)) return w.data();
    }
    return nullptr;
}

bool CWorkSpaceBar::CanOpenTable()
{
    ComPtr<IUnknown> item = GetSelectedLayer();
    if (kv::com::query<IFeatureLayer>(item.get())) return layerTableWindows().offered();
    return ::tableWindows().offered() && kv::panes::TableContentsPane() && RasterLayerTable(item.get());
}

void CWorkSpaceBar::OnOpenTable()
{
    ComPtr<IUnknown> item = GetSelectedLayer();
    if (ComPtr<ITable> table = RasterLayerTable(item.get())) {
        // The window shows the table under the layer's name.
        if (CWorkSpaceTableBar* tables = kv::panes::TableContentsPane())
            tables->OpenRasterTable(item.get(), table.get(), kv::com::query<IMapLayer>(item.get())->title());
        return;
    }
    auto layer = item.query<IFeatureLayer>();
    if (!layer) return;
    if (QWidget* w = FindTableWindow(layer.get())) {
        // A window the user closed is only hidden: showing it reads the rows again.
        w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    // The window remembers the map frame that shows the layer (for its edit state).
    int32_t mapId = 0;
    if (CKestrava3View* v = view()) {
        ComPtr<IUnknown> map = site_.tree ? site_.tree->GetMapOfItem(layer.get()) : ComPtr<IUnknown>();
        for (int i = 0; i < v->frameCount(); ++i)
            if (CMapFrameData* frame = v->GetMapFrame(i); frame && kv::com::sameObject(frame->Map.get(), map.get()))
                mapId = frame->MapID;
    }
    // The frame owns the window, so that it stays above the frame wherever the pane is.
    QWidget* owner = site_.frame ? static_cast<QWidget*>(site_.frame) : window();
    QWidget* w = layerTableWindows().open(layer.get(), mapId, owner);
    if (!w) return;
    AddTableWindow(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void CWorkSpaceBar::AddTableWindow(QWidget* window)
{
    if (window && !FindTableWindow(layerTableWindows().layerOf(window).get()))
        tableWindows_.emplace_back(window);
}

void CWorkSpaceBar::RefreshTableWindows(int mode)
{
    for (const auto& w : tableWindows_)
        if (w) layerTableWindows().reload(w.data(), mode);
}

void CWorkSpaceBar::ReloadTableWindowsOf(IUnknown* layer)
{
    if (!layer) return;
    ILayerTableWindows& windows = layerTableWindows();
    for (const auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> shown = windows.layerOf(w.data());
        if (shown.get() == layer || kv::com::sameObject(shown.get(), layer)) windows.reload(w.data(), 2);
    }
}

void CWorkSpaceBar::UpdateTableCaptions(bool editing)
{
    for (const auto& w : tableWindows_)
        if (w) layerTableWindows().updateCaption(w.data(), editing);
}

void CWorkSpaceBar::SaveTableColumnLayouts()
{
    for (const auto& w : tableWindows_)
        if (w) layerTableWindows().saveColumnLayout(w.data());
}

void CWorkSpaceBar::CloseTableWindows(IUnknown* layer)
{
    std::vector<QPointer<QWidget>> kept;
    std::vector<QPointer<QWidget>> gone;
    for (auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> shown = layer ? layerTableWindows().layerOf(w.data()) : ComPtr<IUnknown>();
        if (!layer || kv::com::sameObject(shown.get(), layer)) gone.push_back(w);
        else
            kept.push_back(w);
    }
    tableWindows_ = std::move(kept);
    for (auto& w : gone) delete w.data();
}
