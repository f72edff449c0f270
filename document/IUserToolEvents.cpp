/*
 * Installer and callers meet at the same static slot, which the first call constructs under its
 * name.
 */
#include "document/IUserToolEvents.h"

kv::framework::InstalledInterface<IUserToolEvents>& userToolEventsSlot()
{
    static kv::framework::InstalledInterface<IUserToolEvents> slot("the user tools' events (IUserToolEvents)");
    return slot;
}

IUserToolEvents& userToolEvents() { return userToolEventsSlot().get(); }
