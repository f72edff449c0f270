/*
 * Keeps the single slot for the document's host, which must be filled before documentHost() is
 * called.
 */
#include "document/IDocumentHost.h"

kv::framework::InstalledInterface<IDocumentHost>& documentHostSlot()
{
    static kv::framework::InstalledInterface<IDocumentHost> slot("the program around the document (IDocumentHost)");
    return slot;
}

IDocumentHost& documentHost() { return documentHostSlot().get(); }
