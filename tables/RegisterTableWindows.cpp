// Hands the contents panes the attribute-table windows when the program
// starts: the map pane opens feature-layer tables, the table pane
// stand-alone ones.
#include "app/FramePanes.h"
#include "engine/carto/IFeatureLayer.h"
#include "panes/CKvMapContent.h"
#include "panes/InstallPanes.h"
#include "panes/CWorkSpaceBar.h"
#include "tables/CDlgTable.h"
#include "tables/ITableExport.h"
#include "tables/ITableTools.h"
#include "tables/LayerTableWindowsOfTables.h"
#include "tables/RegisterTableWindows.h"
#include "tables/StandaloneTableWindows.h"

namespace kv::tables {

bool RegisterTableWindows()
{
    static LayerTableWindowsOfTables layerWindows;
    layerTableWindowsSlot().install(layerWindows);
    static StandaloneTableWindows tableWindows;
    tableWindowsSlot().install(tableWindows);
    return true;
}

namespace {
// The program links the module whole, so this runs when it starts.
const bool registered = RegisterTableWindows();

// The table windows' Statistics, Summarize, Add to Layout and Export Data go
// through these: a program put together without their owner stops as its
// frame is made, naming what is missing, before a window offers them.
const bool toolsAskedForWithTheFrame = [] {
    QObject::connect(&framePanes(), &FramePanes::created, [](CMainFrame&) {
        tableTools();
        tableExport();
    });
    return true;
}();

// A layer renamed (or otherwise changed) in the map contents: its open
// tables carry its name in their captions.
const bool captionsFollowLayers = [] {
    QObject::connect(&framePanes(), &FramePanes::layerChanged, [](CMainFrame&, IUnknown* layer) {
        CWorkSpaceBar* pane = kv::panes::MapContentsPane();
        if (!pane || !layer) return;
        for (const auto& w : pane->tableWindows())
            if (CDlgTable* t = layerWindow(w.data()); t && kv::com::sameObject(t->layer().get(), layer)) t->UpdateCaption();
    });
    return true;
}();
}  // namespace

}  // namespace kv::tables
