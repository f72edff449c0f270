// Gives the map contents' Convert To Graphics, Convert to Mapnote and Export
// Mapnote their dialogs when the program starts.
#include "document/CKestrava3View.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "tools/CDlgToGraphics.h"
#include "tools/MapnoteCommands.h"

namespace {

const bool conversionsRegistered = [] {
    auto& services = layerConversionServices();
    services.toGraphics = [](CKestrava3View* view, IUnknown* map, IUnknown* layer) {
        RunConvertToGraphics(view, map, layer);
    };
    services.toMapnote = [](CKestrava3View* view, IUnknown*, IUnknown* layer) { RunConvertToMapnote(view, layer); };
    services.isMapnote = [](IUnknown* layer) { return IsMapnoteLayer(layer); };
    services.exportMapnote = [](CKestrava3View* view, IUnknown*, IUnknown* layer) { RunExportMapnote(view, layer); };
    return true;
}();

}  // namespace
