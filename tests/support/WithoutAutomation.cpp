// Installs the stand-ins for automation (its events and the user tools written
// in Python) when a test program without automation starts.
#include "document/WithoutAutomationEvents.h"
#include "document/WithoutUserTools.h"

namespace {
const bool installed = [] {
    static WithoutAutomationEvents noEvents;
    automationEventsSlot().install(noEvents);
    static WithoutUserTools noUserTools;
    userToolEventsSlot().install(noUserTools);
    return true;
}();
}  // namespace
