// Gives the map contents' Export > Raster its dialog when the program starts.
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "tools/CDlgExpRaster.h"

namespace {

const bool exportRasterRegistered = [] {
    exportRasterLayerService() = [](IUnknown* layer, const QString& presetPath) {
        ExportRasterLayer(presetPath, kv::com::query<IRasterLayer>(layer).get());
    };
    return true;
}();

}  // namespace
