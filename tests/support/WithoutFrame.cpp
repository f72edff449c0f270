// Installs the stand-ins for the application's frame and the program around
// the document when a test program without the application starts.
#include "document/WithoutDocumentFrame.h"
#include "document/WithoutDocumentHost.h"

namespace {
const bool installed = [] {
    static WithoutDocumentFrame noFrame;
    documentFrameSlot().install(noFrame);
    static WithoutDocumentHost noHost;
    documentHostSlot().install(noHost);
    return true;
}();
}  // namespace
