// Installs the stand-in for the automation server when a test program
// without automation starts.
#include "app/WithoutAutomation.h"

namespace {
const bool installed = [] {
    static WithoutAutomation none;
    automationServerSlot().install(none);
    return true;
}();
}  // namespace
