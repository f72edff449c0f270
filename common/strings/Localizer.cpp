/*
 * Holds the one shared translation object behind a mutex; readers get their own reference, so
 * replacing it does not end an object still in use.
 */
#include "common/strings/Localizer.h"

#include <mutex>

namespace {
std::mutex& localizerMutex()
{
    static std::mutex m;
    return m;
}
kv::com::ComPtr<ILocalizer>& currentLocalizer()
{
    static kv::com::ComPtr<ILocalizer> localizer;
    return localizer;
}
}  // namespace

kv::com::ComPtr<ILocalizer> GetLocalizer()
{
    std::lock_guard lock(localizerMutex());
    return currentLocalizer();
}

void SetLocalizer(kv::com::ComPtr<ILocalizer> localizer)
{
    // Declared outside the block to outlive the lock: a release that called GetLocalizer under
    // this non-recursive mutex would deadlock.
    kv::com::ComPtr<ILocalizer> old;
    {
        std::lock_guard lock(localizerMutex());
        old = std::exchange(currentLocalizer(), std::move(localizer));
    }
    // The old object is released outside the lock.
}
