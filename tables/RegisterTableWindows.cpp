// Hands the contents panes the attribute-table windows when the program
// starts: the map pane opens feature-layer tables, the table pane
// stand-alone ones.
#include "app/FramePanes.h"
#include "engine/carto/IFeatureLayer.h"
#include "panes/CKvMapContent.h"
#include "panes/InstallPanes.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/CWorkSpaceTableBar.h"
#include "tables/CDlgDBTable.h"
#include "tables/CDlgTable.h"
#include "tables/RegisterTableWindows.h"
#include "tables/TableOutputCommands.h"

using kv::com::ComPtr;

namespace {
CDlgTable* layerWindow(QWidget* w) { return qobject_cast<CDlgTable*>(w); }
CDlgDBTable* tableWindow(QWidget* w) { return qobject_cast<CDlgDBTable*>(w); }
}  // namespace

namespace kv::tables {

bool RegisterTableWindows()
{
    LayerTableWindowServices& s = layerTableWindowServices();
    s.open = [](IUnknown* layer, int32_t mapId, QWidget* parent) -> QWidget* {
        auto featureLayer = kv::com::query<IFeatureLayer>(layer);
        if (!featureLayer) return nullptr;
        auto* window = new CDlgTable(parent);
        window->SetLayer(featureLayer.get(), mapId);
        return window;
    };
    s.layerOf = [](QWidget* w) {
        CDlgTable* t = layerWindow(w);
        return t ? ComPtr<IUnknown>(t->layer()) : ComPtr<IUnknown>();
    };
    s.reload = [](QWidget* w, int mode) {
        if (CDlgTable* t = layerWindow(w)) {
            // A hidden window reads its rows when shown again (and its
            // columns too when the layer's fields are others by then).
            if (!t->isVisible()) t->reloadPendingOnShow();
            else if (mode == 3)
                t->RefreshEditedRows();
            else
                t->ReloadTableGrid(mode == 2);
        }
    };
    s.updateCaption = [](QWidget* w, bool) {
        // The window asks its layer and map frame whether it is edited now.
        if (CDlgTable* t = layerWindow(w)) t->UpdateCaption();
    };
    s.saveColumnLayout = [](QWidget* w) {
        if (CDlgTable* t = layerWindow(w)) t->SaveColumnLayout();
    };

    TableWindowServices& t = tableWindowServices();
    t.open = [](IUnknown* source, bool editing, QWidget* parent) -> QWidget* {
        auto* window = new CDlgDBTable(parent);
        window->SetTableSource(source, editing);
        return window;
    };
    t.sourceOf = [](QWidget* w) {
        CDlgDBTable* d = tableWindow(w);
        return d ? d->GetTableSource() : ComPtr<IUnknown>();
    };
    t.setEditing = [](QWidget* w, bool editing) {
        if (CDlgDBTable* d = tableWindow(w)) d->SetEditing(editing);
    };
    t.reload = [](QWidget* w) {
        if (CDlgDBTable* d = tableWindow(w)) {
            if (d->isVisible()) d->ReloadGrid(true);
            else
                d->reloadPendingOnShow();
        }
    };
    t.datasetOf = [](QWidget* w) {
        CDlgDBTable* d = tableWindow(w);
        return d ? d->GetDataset() : ComPtr<IUnknown>();
    };
    t.setDataset = [](QWidget* w, IUnknown* dataset) {
        if (CDlgDBTable* d = tableWindow(w)) d->SetDataset(dataset);
    };
    t.exportTable = [](IUnknown* source, QWidget* w) { return ExportTableSource(source, tableWindow(w)); };
    return true;
}

namespace {
// The program links the module whole, so this runs when it starts.
const bool registered = RegisterTableWindows();

// A layer renamed (or otherwise changed) in the map contents: its open
// tables carry its name in their captions.
const bool captionsFollowLayers = [] {
    framePanes().layerChanged.push_back([](CMainFrame&, IUnknown* layer) {
        CWorkSpaceBar* pane = kv::panes::MapContentsPane();
        if (!pane || !layer) return;
        for (const auto& w : pane->tableWindows())
            if (CDlgTable* t = layerWindow(w.data()); t && kv::com::sameObject(t->layer().get(), layer)) t->UpdateCaption();
    });
    return true;
}();
}  // namespace

}  // namespace kv::tables
