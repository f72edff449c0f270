/*
 * Reads flags from client arguments, whether sent as booleans, integers or nothing at all.
 */
#include "automation/AutomationInterfaces.h"

namespace kv::automation {

bool lowWordTrue(const kv::com::Variant& value)
{
    const kv::com::Variant v = value.dereferenced();
    if (v.vt() == VT_BOOL) return v.toBool();
    if (v.vt() == VT_EMPTY || v.vt() == VT_NULL) return false;
    // By the low word, -1 and 1 are true, but 65536 (0x10000) is false.
    return (v.toInt64() & 0xFFFF) != 0;
}

bool flagArgument(const kv::com::DispatchArgs& args, size_t i)
{
    return args.converted(i, "a flag (true or false)", [](const kv::com::Variant& v) { return lowWordTrue(v); });
}

}  // namespace kv::automation
