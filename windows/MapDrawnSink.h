#pragma once
// Hears when the map control has finished a drawing of the main map (the
// windows that follow the main map draw again then).
#include <functional>

#include "engine/control/MapCtrlEventSink.h"

class MapDrawnSink : public kv::engine::MapCtrlEventSink {
public:
    std::function<void()> drawn;
    void onDrawFinished() override
    {
        if (drawn) drawn();
    }
};
