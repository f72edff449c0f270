// The attribute tables of raster layers opened from the map contents: each
// shows in a stand-alone table window kept with the table contents' windows,
// one per layer, over a table source named by the layer's title. The window
// keeps the layer as its data set, so that the rows selected there and the
// layer's selected cell values follow one another.
#include "document/CKestrava3View.h"
#include "engine/data/TableSource.h"
#include "panes/CWorkSpaceTableBar.h"

using kv::com::ComPtr;

QWidget* CWorkSpaceTableBar::WindowOfDataset(IUnknown* dataset) const
{
    const auto& services = tableWindowServices();
    if (!services.datasetOf || !dataset) return nullptr;
    for (const auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> kept = services.datasetOf(w.data());
        if (kept && (kept.get() == dataset || kv::com::sameObject(kept.get(), dataset))) return w.data();
    }
    return nullptr;
}

void CWorkSpaceTableBar::OpenRasterTable(IUnknown* layer, IUnknown* table, const std::string& name)
{
    const auto& services = tableWindowServices();
    if (!services.open || !services.setDataset || !layer || !table) return;
    if (QWidget* w = WindowOfDataset(layer)) {
        // A window the user closed is hidden: its grid is read again before it shows.
        if (w->isHidden() && services.reload) services.reload(w);
        w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    auto source = kv::com::make<kv::engine::TableSource>();
    source->setDataset(table);
    source->setName(name);
    // The table is read only: its window never edits it.
    QWidget* w = services.open(source.query<IUnknown>().get(), false, view());
    if (!w) return;
    services.setDataset(w, layer);
    tableWindows_.emplace_back(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void CWorkSpaceTableBar::ReloadWindowsOfDataset(IUnknown* dataset)
{
    // Open Table keeps one window per layer.
    const auto& services = tableWindowServices();
    if (QWidget* w = WindowOfDataset(dataset); w && services.reload) services.reload(w);
}
