/*
 * Works out how many map units one raster row covers in the view's system, then builds an extent
 * of that many units per window pixel around the present centre. The test for the command and the
 * zoom itself share this calculation, where 0 stands for every case that cannot be measured.
 */
#include "document/RasterResolution.h"

#include <cmath>

#include "document/CKestrava3View.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "engine/display/IDisplayTransformation.h"

using kv::com::ComPtr;

namespace {
// The map units one cell row covers in the view's system; 0 when unknown.
double rowHeightInView(IRasterLayer* layer, IDisplayTransformation* t)
{
    if (!layer || !t) return 0;
    auto raster = layer->raster().query<IRasterDataset>();
    auto data = kv::com::query<IVovDataset>(layer);
    if (!raster || !data || raster->rows() <= 0) return 0;
    ComPtr<ISpatialReference> sr = t->spatialReference();
    // Asked for in the view's system, so the cell height comes out in the units of the extent
    // built from it.
    ComPtr<IEnvelope> extent = data->extent(sr.get());
    if (!extent || extent->isEmpty()) return 0;
    const WKSEnvelope e = extent->extent2D();
    // An extent 3000 units high with 100 rows gives 30 units per row.
    const double cell = (e.maxy - e.miny) / raster->rows();
    return std::isfinite(cell) && cell > 0 ? cell : 0;
}
}  // namespace

WKSEnvelope RasterResolutionExtent(WKSPoint centre, double cellSize, int width, int height)
{
    // With cells of 30 in an 800 x 600 window the extent reaches 12000 to each side of the centre
    // and 9000 up and down.
    const double hw = width * cellSize / 2, hh = height * cellSize / 2;
    return {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
}

bool CanZoomToRasterResolution(IRasterLayer* layer, CKestrava3View* view)
{
    return view && rowHeightInView(layer, view->displayTransformation().get()) > 0;
}

void ZoomToRasterResolution(IRasterLayer* layer, CKestrava3View* view)
{
    ComPtr<IDisplayTransformation> t = view ? view->displayTransformation() : ComPtr<IDisplayTransformation>();
    const double cell = rowHeightInView(layer, t.get());
    // Also covers a missing view or transformation, which yields 0, so t is not null below.
    if (!(cell > 0)) return;
    const QRect frame = t->deviceFrame();
    if (frame.width() <= 0 || frame.height() <= 0) return;
    const WKSEnvelope e = RasterResolutionExtent(t->centre(), cell, frame.width(), frame.height());
    // Already in the view's system: no projection on the way.
    view->ZoomToExtent(e, false);
}
