#pragma once
// The events of the document and the map view that automation clients hear
// ("OpenDocument", "LayerAdd2", "DirtyArea", "MouseDown", "KeyDown", ...).
// The document and the view raise them; automation implements it and installs
// it when the program starts. A program (or a test program) put together
// without automation installs WithoutAutomationEvents in its place.
#include <vector>

#include "engine/carto/IMap.h"
#include "platform/framework/InstalledInterface.h"

struct IEnvelope;

class IAutomationEvents {
public:
    virtual ~IAutomationEvents() = default;

    // An event of the document or the map view; its arguments ride along as
    // map and layer (none where the event has none).
    virtual void fireEvent(const char* event, IMap* map, IMapLayer* layer) = 0;
    // The open document is reset or closed: what automation handed out of it goes.
    virtual void documentClosing() = 0;
    // The document's DirtyArea event with the changed area.
    virtual void fireDirtyArea(IEnvelope* area) = 0;
    // The map view's mouse events ("MouseDown", "MouseUp", "MouseMove"):
    // button mask (1 left, 2 right, 4 middle), shift mask (1 Shift, 2 Ctrl)
    // and the point in the control's pixels.
    virtual void fireMouseEvent(const char* event, int button, int shift, int x, int y) = 0;
    // The map view's events with number arguments: "KeyDown" and "KeyUp" (key
    // code, shift mask), "size" (width, height), "HScroll" and "VScroll" (position).
    virtual void fireValueEvent(const char* event, std::vector<int> values) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IAutomationEvents>& automationEventsSlot();
IAutomationEvents& automationEvents();
