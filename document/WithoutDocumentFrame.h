#pragma once
// The main frame of a program put together without the application frame
// (the sample-document maker, the test programs, benchmarks and fuzzers of
// the layers below it): no status bar shows anything, no page layout is
// shown, the navigation commands and context menus have no frame to run in,
// the view navigates on its own, dropped files are not taken and new graphics keep their own look. Such a
// program installs it in the frame's place, once (test programs by linking
// kv_test_without_frame).
#include "document/IDocumentFrame.h"

class WithoutDocumentFrame : public IDocumentFrame {
public:
    bool layoutViewActive() override { return false; }
    void refreshLayout() override {}
    void selectDrawingTool(int) override {}
    bool zoomExtentCommand(int) override { return false; }
    bool fixedZoomCommand(int) override { return false; }
    void pointExtentHistory(CZoomExtents*) override {}
    std::optional<double> nearestFixedScale(double) override { return std::nullopt; }
    void activateNextMapFrame() override {}
    void showCursorCoordinates(int, int, double, double) override {}
    void showCoordinateSystemName() override {}
    void setStatusText(const QString&) override {}
    void clearStatusText(const QString&) override {}
    void statusProgress(int) override {}
    void mapDrawn() override {}
    void refreshVisibleToolPanes() override {}
    bool frameShown() override { return false; }
    int openDroppedFiles(const QStringList&) override { return 0; }
    void showMapContextMenu(const QPoint&, int) override {}
    const CGraphicTool* graphicStyles() override { return nullptr; }
};
