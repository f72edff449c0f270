// Installs the stand-ins for what the application asks of automation (its
// server, and the Python that runs the user commands' scripts) when a test
// program without automation starts.
#include "app/WithoutAutomation.h"
#include "app/WithoutUserScripts.h"

namespace {
const bool installed = [] {
    static WithoutAutomation none;
    automationServerSlot().install(none);
    static WithoutUserScripts noScripts;
    userScriptsSlot().install(noScripts);
    return true;
}();
}  // namespace
