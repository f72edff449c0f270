/*
 * Keeps the single slot for automation events, created on first use and shared by installer and
 * callers.
 */
#include "document/IAutomationEvents.h"

kv::framework::InstalledInterface<IAutomationEvents>& automationEventsSlot()
{
    static kv::framework::InstalledInterface<IAutomationEvents> slot("the automation events (IAutomationEvents)");
    return slot;
}

IAutomationEvents& automationEvents() { return automationEventsSlot().get(); }
