/*
 * Holds one process-wide callback in an atomic pointer: a scoped object sets and clears it, and
 * steps reached meanwhile call it.
 */
#include "filegdb/component/GdbSaveSteps.h"

#include <atomic>

namespace kv::filegdb::gdbsavesteps {

namespace {
std::atomic<const std::function<void(Step, int)>*> g_hook{nullptr};
}

void reach(Step step, int index)
{
    if (const auto* hook = g_hook.load()) (*hook)(step, index);
}

ScopedHook::ScopedHook(std::function<void(Step, int)> hook)
{
    // Hooks do not stack: setting one frees its predecessor.
    delete g_hook.exchange(new std::function<void(Step, int)>(std::move(hook)));
}

ScopedHook::~ScopedHook() { delete g_hook.exchange(nullptr); }

}  // namespace kv::filegdb::gdbsavesteps
