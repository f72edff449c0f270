/*
 * Decides object identity by IUnknown pointer, because different interfaces of one object may have
 * different addresses.
 */
#include "platform/com/ComPtr.h"

namespace kv::com {

bool sameObject(IUnknown* a, IUnknown* b)
{
    if (a == b) return true;
    if (!a || !b) return false;
    ComPtr<IUnknown> ua = query<IUnknown>(a);
    ComPtr<IUnknown> ub = query<IUnknown>(b);
    return ua.get() == ub.get();
}

}  // namespace kv::com
