/*
 * Keeps the single script runner slot in a function-local static; userScripts() looks it up on
 * each call.
 */
#include "app/IUserScripts.h"

kv::framework::InstalledInterface<IUserScripts>& userScriptsSlot()
{
    static kv::framework::InstalledInterface<IUserScripts> slot("the user commands' scripts (IUserScripts)");
    return slot;
}

IUserScripts& userScripts() { return userScriptsSlot().get(); }
