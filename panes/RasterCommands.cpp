// The raster layer commands of the map pane's context menus: zoom so that
// one cell of the marked raster covers one screen pixel.
#include "document/CKestrava3View.h"
#include "document/RasterResolution.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

bool CWorkSpaceBar::rasterCommandEnabled(int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        return CanZoomToRasterResolution(GetSelectedLayer().query<IRasterLayer>().get(), view());
    default:
        known = false;
        return false;
    }
}

void CWorkSpaceBar::runRasterCommand(int id)
{
    switch (id) {
    case ID_LAYER_ZOOM_TO_RASTER_RESOLUTION:
        ZoomToRasterResolution(GetSelectedLayer().query<IRasterLayer>().get(), view());
        break;
    default:
        break;
    }
}
