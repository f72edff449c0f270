// The page as a picture for File > Export Map: the sheet with its
// elements, drawn for the export's resolution.
#include "engine/mapexport/PictureSources.h"
#include "layout/CLayoutView.h"

using kv::com::ComPtr;

bool CLayoutView::exportPaperSize(double& width, double& height)
{
    if (!EnsurePage()) return false;
    GetPaperSize(width, height);
    return width > 0 && height > 0;
}

kv::engine::PictureSource CLayoutView::pageExportSource(int dpi)
{
    double w = 0, h = 0;
    if (!exportPaperSize(w, h) || !graphicsLayer_) return {};
    // Map frames draw their maps at the export's resolution, not the
    // screen's pictures; the view waits until endPageExport.
    setUpdatesEnabled(false);
    drawFramesDirectly();
    return kv::engine::PagePictureSource(graphicsLayer_.get(), w, h, dpi);
}

void CLayoutView::drawFramesDirectly()
{
    // A picture or print of the page taken while the map view is shown (a
    // client's export, say) shows the maps where they are now, not where
    // they were when the page was last shown.
    if (!shown_) followMapView();
    for (const auto& e : CollectMapFrameElements())
        if (auto p = e.query<IMapFramePicture>()) {
            p->waitForPicture();
            p->setPictureReady(nullptr);
        }
}

void CLayoutView::endPageExport()
{
    watchFramePictures();
    setUpdatesEnabled(true);
    update();
}
