#pragma once
// The map view's Pixel Viewer tool: over the map it shows the values of the
// raster under the cursor, cell by cell around it, in a small window; a
// click holds the values until the next click.
#include <QPointer>

#include "engine/control/NavigationTools.h"
#include "engine/geometry/WksTypes.h"

class PixelViewerWindow;

class PixelViewerTool : public kv::engine::NavigationCommand {
public:
    PixelViewerTool();
    ~PixelViewerTool() override;

    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    // Choosing the tool shows its window.
    void click(IUnknown* target) override;
    bool deactivate() override;
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;

    // The tool's window, made on first use; none without a map control.
    PixelViewerWindow* window(bool create);

private:
    // Samples the map at a device position and shows it.
    void showAt(int32_t x, int32_t y);
    void showAtMap(const WKSPoint& point);

    QPointer<PixelViewerWindow> window_;
    bool held_ = false;
    bool havePoint_ = false;
    WKSPoint last_{};
};
