#pragma once
// The map view's sink of the map control's events: mouse, keys and the
// drawing cycle, turned into the view's behaviour.
#include "engine/control/MapCtrlEventSink.h"

class CKestrava3View;

class MapViewEventSink : public kv::engine::MapCtrlEventSink {
public:
    explicit MapViewEventSink(CKestrava3View* view) : view_(view) {}
    // The view goes away before the control lets go of its sinks.
    void detach() { view_ = nullptr; }

    void onMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override;
    void onMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override;
    void onMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override;
    void onDoubleClick() override;
    void onKeyDown(int32_t keyCode, int32_t shift) override;
    void onKeyUp(int32_t keyCode, int32_t shift) override;
    void onBeforeDraw() override;
    void onDrawCancelled() override;
    void onDrawFinished() override;

private:
    CKestrava3View* view_;
};
