/*
 * Follows the mouse over the map and sends the raster values under it to a window that the tool
 * creates when first needed. Mouse events pass through showAt, which turns device pixels into a
 * map point, to showAtMap, which samples and displays. The last point is kept so that choosing
 * another band can sample the same place again.
 */
#include "windows/PixelViewerTool.h"

#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/display/IDisplayTransformation.h"
#include "windows/PixelSample.h"
#include "windows/PixelViewerWindow.h"

using kv::com::ComPtr;

PixelViewerTool::PixelViewerTool() : NavigationCommand("Pixel Viewer", "View pixels on raster layers.") {}

// The window's parent may have deleted it already; the QPointer is then null and the delete does
// nothing. Otherwise the window goes here, so its bandChanged callback, which holds this tool,
// does not outlive the tool.
PixelViewerTool::~PixelViewerTool() { delete window_.data(); }

PixelViewerWindow* PixelViewerTool::window(bool create)
{
    if (!window_ && create && ctrl_) {
        QWidget* map = ctrl_->widget();
        window_ = new PixelViewerWindow(map ? map->window() : nullptr);
        window_->bandChanged = [this] {
            if (havePoint_) showAtMap(last_);
        };
    }
    return window_.data();
}

void PixelViewerTool::click(IUnknown* target)
{
    // The control let go of the tool when another one was chosen.
    if (!ctrl_ && target) setHook(target);
    held_ = false;
    PixelViewerWindow* w = window(true);
    if (!w) return;
    if (!w->isVisible()) {
        // Beside the map's top right corner the first time.
        if (QWidget* map = ctrl_->widget(); map && !w->property("placed").toBool()) {
            const QPoint corner = map->mapToGlobal(QPoint(map->width(), 0));
            // The size must be settled before the move, which uses the width to keep the window 16
            // pixels inside the map's right edge.
            w->adjustSize();
            w->move(corner.x() - w->width() - 16, corner.y() + 16);
            w->setProperty("placed", true);
        }
        w->show();
    }
}

bool PixelViewerTool::deactivate()
{
    if (window_) window_->hide();
    held_ = false;
    return true;
}

void PixelViewerTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft) return;
    // A click holds the values where it fell; the next one lets them follow again.
    held_ = !held_;
    // Sampling follows the flip of held_, so the window's hint already tells the new state.
    showAt(x, y);
}

void PixelViewerTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (!held_) showAt(x, y);
}

void PixelViewerTool::showAt(int32_t x, int32_t y)
{
    auto target = ctrl_.query<ICommandTarget>();
    auto transformation = target ? target->displayTransformation() : ComPtr<IDisplayTransformation>();
    if (!transformation) return;
    showAtMap(transformation->deviceToMap(x, y));
}

void PixelViewerTool::showAtMap(const WKSPoint& point)
{
    PixelViewerWindow* w = window(true);
    auto map = ctrl_ ? ctrl_->currentMap() : ComPtr<IMap>();
    if (!w || !map) return;
    // Remembered before sampling, so a later band change has a point even if this one finds no
    // raster.
    last_ = point;
    havePoint_ = true;
    auto sr = map->spatialReference();
    ComPtr<IRasterLayer> layer = RasterLayerAt(map.get(), sr.get(), point);
    PixelSample sample;
    if (!layer || !SamplePixels(layer.get(), sr.get(), point, w->chosenBand(), PixelViewerWindow::kRadius, sample)) {
        w->showNoRaster();
        return;
    }
    w->showSample(sample, point, held_);
}
