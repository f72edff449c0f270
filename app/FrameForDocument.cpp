#include "app/FrameForDocument.h"

#include <QProgressBar>

#include "app/CMainFrame.h"
#include "app/CSplashWnd.h"
#include "app/FrameToolPanes.h"
#include "document/CCommandImpl.h"

namespace kv::app {

void FrameForDocument::setFrame(CMainFrame* frame) { frame_ = frame; }

CMainFrame* FrameForDocument::frame() const { return frame_; }

bool FrameForDocument::layoutViewActive() { return frame_ && frame_->layoutShown(); }

void FrameForDocument::refreshLayout()
{
    if (frame_)
        if (LayoutViewPlaceholder* page = frame_->layoutView()) page->refreshPage();
}

void FrameForDocument::selectDrawingTool(int id)
{
    if (frame_) frame_->OnDrawingTool(id);
}

bool FrameForDocument::zoomExtentCommand(int id)
{
    if (!frame_) return false;
    frame_->OnZoomExtent(id);
    return true;
}

bool FrameForDocument::fixedZoomCommand(int id)
{
    if (!frame_) return false;
    frame_->OnFixedZoom(id);
    return true;
}

void FrameForDocument::pointExtentHistory(CZoomExtents* history)
{
    if (!frame_) return;
    if (auto* p = frame_->zoomPrevCommand()) p->setHistory(history);
    if (auto* n = frame_->zoomNextCommand()) n->setHistory(history);
}

std::optional<double> FrameForDocument::nearestFixedScale(double scale)
{
    if (!frame_) return std::nullopt;
    return frame_->StepFixedScale(2, scale);
}

void FrameForDocument::activateNextMapFrame()
{
    if (frame_) frame_->ActivateNextMapFrame();
}

void FrameForDocument::showCursorCoordinates(int x, int y, double mapX, double mapY)
{
    if (frame_) frame_->ShowCursorCoordinates(nullptr, x, y, mapX, mapY);
}

void FrameForDocument::showCoordinateSystemName()
{
    if (frame_) frame_->ShowCoordinateSystemName();
}

void FrameForDocument::setStatusText(const QString& text)
{
    if (frame_) frame_->SetStatusText(text);
}

void FrameForDocument::clearStatusText(const QString& shown)
{
    if (frame_ && !shown.isEmpty() && frame_->GetPaneText(0) == shown) frame_->SetStatusText(QString());
}

void FrameForDocument::statusProgress(int percent)
{
    if (!frame_) return;
    if (percent < 0) {
        frame_->EnablePaneProgressBar(0, -1);
        return;
    }
    if (!frame_->paneProgress() || frame_->paneProgress()->isHidden()) frame_->EnablePaneProgressBar(0, 100, true);
    frame_->SetPaneProgress(0, percent);
    // Painted at once: the work runs on, and no events are handled meanwhile.
    frame_->paneProgress()->repaint();
}

void FrameForDocument::mapDrawn()
{
    if (!frame_) return;
    // A drawing may have changed the scale: the box shows it at once.
    frame_->UpdateMapScaleBox();
    // The map is there to work with: the splash goes now, not after its
    // full time over a finished map, where it would swallow the first click.
    if (CSplashWnd* splash = CSplashWnd::current()) splash->HideSplashScreen();
}

void FrameForDocument::refreshVisibleToolPanes()
{
    if (frame_) RefreshVisibleToolPanes(*frame_);
}

bool FrameForDocument::frameShown() { return frame_ != nullptr; }

int FrameForDocument::openDroppedFiles(const QStringList& paths)
{
    return frame_ ? frame_->OpenDroppedFiles(paths) : 0;
}

void FrameForDocument::showMapContextMenu(const QPoint& globalPos, int menuId)
{
    if (frame_) frame_->ShowMapContextMenu(globalPos, menuId);
}

const CGraphicTool* FrameForDocument::graphicStyles() { return frame_ ? &frame_->graphicStyles() : nullptr; }

FrameForDocument& frameForDocument()
{
    static FrameForDocument frame;
    return frame;
}

namespace {
// Installed when the program starts: the map view and the document reach
// whichever frame is there through it.
const bool installed = [] {
    documentFrameSlot().install(frameForDocument());
    return true;
}();
}  // namespace

}  // namespace kv::app
