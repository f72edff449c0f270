/*
 * Holds the one shared set of hooks, empty until something assigns them.
 */
#include "app/AutomationHooks.h"

AutomationHooks& automationHooks()
{
    static AutomationHooks hooks;
    return hooks;
}
