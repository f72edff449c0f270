/*
 * Holds the one hook table that callers share, built on first call.
 */
#include "editing/EditSessionHooks.h"

EditSessionHooks& editSessionHooks()
{
    static EditSessionHooks hooks;
    return hooks;
}
