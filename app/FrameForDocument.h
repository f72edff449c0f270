#pragma once
// The main frame as the application provides it to the map view, the
// document and the subsystems (IDocumentFrame): the frame from when its map
// view is wired until the frame goes (none: every call does nothing and
// every question gets its neutral answer). Installed once when the program
// starts; the application hands in each frame once its map view is ready
// (CMainFrame::mapViewReady).
#include <QPointer>

#include "document/IDocumentFrame.h"

class CMainFrame;

namespace kv::app {

class FrameForDocument : public IDocumentFrame {
public:
    void setFrame(CMainFrame* frame);
    CMainFrame* frame() const;

    bool layoutViewActive() override;
    void refreshLayout() override;
    void selectDrawingTool(int id) override;
    bool zoomExtentCommand(int id) override;
    bool fixedZoomCommand(int id) override;
    void pointExtentHistory(CZoomExtents* history) override;
    std::optional<double> nearestFixedScale(double scale) override;
    void activateNextMapFrame() override;
    void showCursorCoordinates(int x, int y, double mapX, double mapY) override;
    void showCoordinateSystemName() override;
    void setStatusText(const QString& text) override;
    void clearStatusText(const QString& shown) override;
    void statusProgress(int percent) override;
    void mapDrawn() override;
    void refreshVisibleToolPanes() override;
    bool frameShown() override;
    int openDroppedFiles(const QStringList& paths) override;
    void showMapContextMenu(const QPoint& globalPos, int menuId) override;
    const CGraphicTool* graphicStyles() override;

private:
    QPointer<CMainFrame> frame_;
};

// The one the program installs.
FrameForDocument& frameForDocument();

}  // namespace kv::app
