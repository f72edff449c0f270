/*
 * Decides whether the binary is still in use by adding explicit locks to the live-object count.
 * Both counters are process-wide atomics, so locks and objects may come from different threads.
 */
#include "platform/com/Module.h"

#include <atomic>

#include "platform/com/ComObject.h"

namespace kv::com {

namespace {
std::atomic<long>& explicitLocks()
{
    static std::atomic<long> count{0};
    return count;
}
}  // namespace

void Module::lock() noexcept { explicitLocks().fetch_add(1, std::memory_order_acq_rel); }

void Module::unlock() noexcept { explicitLocks().fetch_sub(1, std::memory_order_acq_rel); }

long Module::lockCount() noexcept
{
    return explicitLocks().load(std::memory_order_acquire) + ObjectCounter::live().load(std::memory_order_acquire);
}

}  // namespace kv::com
