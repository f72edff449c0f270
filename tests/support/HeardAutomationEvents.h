#pragma once
// A test's ear on the automation events the document and the map view raise,
// for a test program without automation: while it lives it stands in for
// automation, and each event goes to the handler the test set for its kind
// (none set: the event goes nowhere, as without automation).
#include <functional>

#include "document/WithoutAutomationEvents.h"

namespace kv::test {

struct HeardAutomationEvents : WithoutAutomationEvents {
    std::function<void(const char* event, IMap*, IMapLayer*)> onEvent;
    std::function<void(IEnvelope*)> onDirtyArea;
    std::function<void(const char* event, int button, int shift, int x, int y)> onMouse;

    void fireEvent(const char* event, IMap* map, IMapLayer* layer) override
    {
        if (onEvent) onEvent(event, map, layer);
    }
    void fireDirtyArea(IEnvelope* area) override
    {
        if (onDirtyArea) onDirtyArea(area);
    }
    void fireMouseEvent(const char* event, int button, int shift, int x, int y) override
    {
        if (onMouse) onMouse(event, button, shift, x, y);
    }

private:
    kv::framework::ScopedInterface<IAutomationEvents> installed_{automationEventsSlot(), *this};
};

}  // namespace kv::test
