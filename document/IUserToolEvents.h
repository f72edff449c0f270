#pragma once
// The map's and the page's mouse and key events as the current user tool
// written in Python hears them, and its after-draw event. The map view and
// the page layout hand them on while the current tool id is a user command's;
// the Python user commands implement it and install it when the program
// starts. A program (or a test program) without them installs
// WithoutUserTools in their place.
#include "platform/framework/InstalledInterface.h"

class IUserToolEvents {
public:
    virtual ~IUserToolEvents() = default;

    // "MouseDown", "MouseUp", "MouseMove" (button 1 left, 2 right, 4 middle;
    // shift 1 Shift, 2 Ctrl; pixel x and y; map x and y), "DblClick",
    // "KeyDown" and "KeyUp" (key code in x). The page layout hands the same
    // events with page coordinates in its page unit. False when no user tool
    // is current (or there is no frame to run it in).
    virtual bool userToolEvent(const char* event, int button, int shift, int x, int y, double mapX, double mapY) = 0;
    // After each finished drawing of the map while a user tool is the
    // current tool: its after-draw event.
    virtual void userToolAfterDraw() = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IUserToolEvents>& userToolEventsSlot();
IUserToolEvents& userToolEvents();
