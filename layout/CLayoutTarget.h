#pragma once
// What tools and trackers work on when they work on the page: the page's
// display and the document's active map, the tool that receives the page's
// mouse, a modal tracking loop that feeds the page's mouse to a tracker
// until the drag ends, and the sketch a drawing tool shows over the page.
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "engine/control/ICommands.h"
#include "engine/control/ISketchTarget.h"
#include "platform/com/ComObject.h"

class CLayoutTarget : public kv::com::ComObject<ICommandTarget, ITrackTarget, ISketchTarget> {
public:
    CLayoutTarget();
    ~CLayoutTarget() override;

    void setWindow(QWidget* window) { window_ = window; }
    void setDisplay(IDisplay* display) { display_ = display; }
    void setActiveMap(IMap* map) { activeMap_ = map; }

    // ICommandTarget
    kv::com::ComPtr<IMap> targetMap() override { return activeMap_; }
    kv::com::ComPtr<IDisplayTransformation> displayTransformation() override;
    void refresh() override;

    // ITrackTarget. A second tracking while one runs returns at once with
    // no result; Esc or a cancelled cancel tracker ends it without one.
    kv::com::ComPtr<IGeometry> track(IMouseHandler* tracker) override;
    kv::com::ComPtr<ICancelTracker> cancelTracker() override { return cancel_; }
    void setCancelTracker(ICancelTracker* tracker) override;

    // ISketchTarget: the view's window; the sketch in page millimetres, drawn
    // by the view over the page.
    QWidget* widget() override { return window_; }
    void setOverlay(std::vector<MapOverlayItem> items) override;
    void clearOverlay() override { setOverlay({}); }
    const std::vector<MapOverlayItem>& overlay() const { return overlay_; }

    // The tool that receives the page's mouse and keys (none: no tool). The
    // current tool may refuse to go: it stays and the call returns false.
    bool SetCurrentTool(ITool* tool);
    kv::com::ComPtr<ITool> currentTool() const { return tool_; }
    // The tracker of the running tracking, or none.
    IMouseHandler* activeTracker() const { return tracker_.get(); }

    // The page's mouse: to the running tracker, else to the current tool.
    // buttons and shift as MouseButtonMask and ShiftMask.
    void OnMouseDown(int32_t buttons, int32_t shift, int32_t x, int32_t y);
    void OnMouseMove(int32_t buttons, int32_t shift, int32_t x, int32_t y);
    // The current tool gets the buttons and keys of the last press or move.
    void OnMouseUp(int32_t x, int32_t y);
    void OnDoubleClick();
    void OnKeyDown(int32_t key, int32_t shift);

private:
    QPointer<QWidget> window_;
    kv::com::ComPtr<IDisplay> display_;
    kv::com::ComPtr<IMap> activeMap_;
    kv::com::ComPtr<ICancelTracker> cancel_;
    kv::com::ComPtr<ICancelTracker> ownCancel_;
    kv::com::ComPtr<IMouseHandler> tracker_;
    kv::com::ComPtr<ITool> tool_;
    bool trackingLocked_ = false;
    int32_t lastButtons_ = 0;
    int32_t lastShift_ = 0;
    QPoint last_;
    std::vector<MapOverlayItem> overlay_;
};
