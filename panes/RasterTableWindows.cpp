// The attribute tables of raster layers opened from the map contents: each
// shows in a stand-alone table window kept with the table contents' windows,
// one per layer, over a table source named by the layer's title. The window
// keeps the layer as its data set, so that the rows selected there and the
// layer's selected cell values follow one another. A table whose edits can
// be saved joins the map's edit session with the stand-alone tables.
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IFeature.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/sources/TableSource.h"
#include "engine/data/WorkspaceEdit.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/ITableWindows.h"

using kv::com::ComPtr;

ComPtr<ITable> RasterLayerTable(IUnknown* layer)
{
    auto raster = kv::com::query<IRasterLayer>(layer);
    if (!raster || kv::com::query<IFeatureLayer>(layer)) return {};
    auto table = kv::com::query<ITable>(raster->raster().get());
    return table && table->tableFields() ? table : ComPtr<ITable>();
}

QWidget* CWorkSpaceTableBar::WindowOfDataset(IUnknown* dataset) const
{
    if (!dataset) return nullptr;
    for (const auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> kept = tableWindows().datasetOf(w.data());
        if (kept && (kept.get() == dataset || kv::com::sameObject(kept.get(), dataset))) return w.data();
    }
    return nullptr;
}

void CWorkSpaceTableBar::OpenRasterTable(IUnknown* layer, IUnknown* table, const std::string& name)
{
    ITableWindows& windows = tableWindows();
    // Without the windows no session is started for a table that none would show.
    if (!layer || !table || !windows.offered()) return;
    if (QWidget* w = WindowOfDataset(layer)) {
        // A window the user closed is hidden: its grid is read again before it shows.
        if (w->isHidden()) windows.reload(w);
        w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    auto source = kv::com::make<kv::engine::TableSource>();
    source->setDataset(table);
    source->setName(name);
    // Opened while the tables are edited, an editable table joins at once;
    // otherwise it is read only until a session starts.
    bool editing = false;
    if (editing_ && kv::com::query<IEditableDataset>(table))
        if (auto session = kv::com::make<kv::engine::WorkspaceEdit>().query<IWorkspaceEdit>();
            session->startEditing(table)) {
            source->setDataset(session.get());
            editing = true;
        }
    QWidget* w = windows.open(source.query<IUnknown>().get(), editing, view());
    if (!w) return;
    windows.setDataset(w, layer);
    tableWindows_.emplace_back(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void CWorkSpaceTableBar::ReloadWindowsOfDataset(IUnknown* dataset)
{
    // Open Table keeps one window per layer.
    if (QWidget* w = WindowOfDataset(dataset)) tableWindows().reload(w);
}

int CWorkSpaceTableBar::OpenRasterTablesForEditing(IMap* map)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (auto group = kv::com::query<ILayerGroup>(map)) CollectMapLayers(group.get(), layers, false);
    int count = 0;
    for (const auto& layer : layers) {
        ComPtr<ITable> table = RasterLayerTable(layer.get());
        // Only a table whose edits can be saved where it is kept joins.
        if (!table || !table.query<IEditableDataset>()) continue;
        if (!WindowOfDataset(layer.get())) OpenRasterTable(layer.get(), table.get(), layer->title());
        ++count;
    }
    return count;
}

std::vector<ComPtr<ITableSource>> CWorkSpaceTableBar::editedTableSources() const
{
    std::vector<ComPtr<ITableSource>> sources = tree_ ? tree_->ListedTableSources() : std::vector<ComPtr<ITableSource>>();
    ITableWindows& windows = tableWindows();
    for (const auto& w : tableWindows_) {
        if (!w || !kv::com::query<IRasterLayer>(windows.datasetOf(w.data()).get())) continue;
        if (auto ts = kv::com::query<ITableSource>(windows.sourceOf(w.data()).get())) sources.push_back(ts);
    }
    return sources;
}
