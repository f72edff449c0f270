/*
 * Keeps the single automation server slot in a function-local static, built on first use and
 * shared by installer and callers.
 */
#include "app/IAutomationServer.h"

kv::framework::InstalledInterface<IAutomationServer>& automationServerSlot()
{
    static kv::framework::InstalledInterface<IAutomationServer> slot("the automation server (IAutomationServer)");
    return slot;
}

IAutomationServer& automationServer() { return automationServerSlot().get(); }
