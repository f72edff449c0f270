#include "automation/AutomationInterfaces.h"

namespace kv::automation {

bool lowWordTrue(const kv::com::Variant& value)
{
    const kv::com::Variant v = value.dereferenced();
    if (v.vt() == VT_BOOL) return v.toBool();
    if (v.vt() == VT_EMPTY || v.vt() == VT_NULL) return false;
    return (v.toInt64() & 0xFFFF) != 0;
}

}  // namespace kv::automation
