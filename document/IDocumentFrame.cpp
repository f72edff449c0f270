/*
 * Keeps the single slot through which the main frame is installed and then reached.
 */
#include "document/IDocumentFrame.h"

kv::framework::InstalledInterface<IDocumentFrame>& documentFrameSlot()
{
    static kv::framework::InstalledInterface<IDocumentFrame> slot("the main frame (IDocumentFrame)");
    return slot;
}

IDocumentFrame& documentFrame() { return documentFrameSlot().get(); }
