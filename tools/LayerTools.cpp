// The tools the map contents hand a marked layer to, installed when the
// program starts: their dialogs.
#include "document/CKestrava3View.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/ILayerTools.h"
#include "tools/CDlgExpRaster.h"
#include "tools/CDlgExportFeature.h"
#include "tools/CDlgToGraphics.h"
#include "tools/MapnoteCommands.h"

namespace {

// Passes each request on to a free function and holds no state of its own. Null views and layers
// go through as they are: RunConvertToMapnote and RunExportMapnote test for them themselves.
class LayerTools final : public ILayerTools {
public:
    bool offered() override { return true; }
    void exportRaster(IUnknown* layer, const QString& presetPath) override
    {
        // The temporary pointer from the query holds the raster interface until ExportRasterLayer
        // returns.
        ExportRasterLayer(presetPath, kv::com::query<IRasterLayer>(layer).get());
    }
    void exportFeatures(IUnknown* layer, CKestrava3View* view) override { RunExportFeatures(layer, view); }
    void convertToGraphics(CKestrava3View* view, IUnknown* map, IUnknown* layer) override
    {
        RunConvertToGraphics(view, map, layer);
    }
    // The map stays unused, because RunConvertToMapnote asks the view for its active map.
    void convertToMapnote(CKestrava3View* view, IUnknown*, IUnknown* layer) override { RunConvertToMapnote(view, layer); }
    bool isMapnote(IUnknown* layer) override { return IsMapnoteLayer(layer); }
    void exportMapnote(CKestrava3View* view, IUnknown*, IUnknown* layer) override { RunExportMapnote(view, layer); }
};

const bool layerToolsInstalled = [] {
    // Static, so the object lives on after this initialiser has returned.
    static LayerTools tools;
    layerToolsSlot().install(tools);
    return true;
}();

}  // namespace
