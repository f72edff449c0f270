#include "engine/geometry/GeosInterrupt.h"

#include <geos_c.h>

#include <mutex>
#include <stdexcept>

namespace kv::engine::geos {

namespace {

thread_local const std::atomic<bool>* t_interruptFlag = nullptr;
std::atomic<GEOSInterruptCallback*> g_chained{nullptr};

// GEOS calls this between the steps of an operation, on the thread doing the
// work. The operation of a thread whose flag is set is stopped by an
// exception thrown right here, on that thread, which GEOS turns into the
// failure of the call. GEOS's own request (GEOS_interruptRequest) is one flag
// for the whole process: whichever thread looks at it first gives up and
// clears it, so a cancel meant for one thread would stop another thread's
// repair or buffer halfway and let the cancelled one run on.
void onGeosCheck()
{
    if (GEOSInterruptCallback* chained = g_chained.load(std::memory_order_relaxed)) chained();
    if (t_interruptFlag && t_interruptFlag->load(std::memory_order_relaxed))
        throw std::runtime_error("Interrupted: the work was cancelled");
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
