#include "engine/geometry/GeosInterrupt.h"

#include <geos_c.h>

#include <mutex>

namespace kv::engine::geos {

namespace {

thread_local const std::atomic<bool>* t_interruptFlag = nullptr;
GEOSInterruptCallback* g_chained = nullptr;

// GEOS calls this on the thread that works, just before it looks at its
// (process-wide) request: a request made here is seen at once by this thread.
void onGeosCheck()
{
    if (g_chained) g_chained();
    if (t_interruptFlag && t_interruptFlag->load(std::memory_order_relaxed)) GEOS_interruptRequest();
}

}  // namespace

InterruptScope::InterruptScope(const std::atomic<bool>* flag) : previous_(t_interruptFlag)
{
    static std::once_flag installed;
    std::call_once(installed, [] { g_chained = GEOS_interruptRegisterCallback(&onGeosCheck); });
    t_interruptFlag = flag;
}

InterruptScope::~InterruptScope() { t_interruptFlag = previous_; }

}  // namespace kv::engine::geos
