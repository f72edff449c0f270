/*
 * Keeps the pointer to the help in place, without owning it.
 */
#include "app/DialogHelp.h"

namespace {
DialogHelp* g_current = nullptr;
}  // namespace

DialogHelp* DialogHelp::current() { return g_current; }

void DialogHelp::setCurrent(DialogHelp* help) { g_current = help; }
