/*
 * Follows a client's value through its references to an object, then prefers the bus identity of
 * an exportable face; a value of another type, or a null object, gives an empty pointer.
 */
#include "automation/ClientObjects.h"

#include "automation/AutomationInterfaces.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::Variant;

ComPtr<IUnknown> engineObjectOf(const Variant& value)
{
    const Variant v = value.dereferenced();
    if (v.vt() != VT_UNKNOWN && v.vt() != VT_DISPATCH) return {};
    ComPtr<IUnknown> object = v.unknownValue();
    if (!object) return {};
    if (auto face = object.query<IBusExportable>())
        if (IUnknown* identity = face->busIdentity()) return ComPtr<IUnknown>(identity);
    return object;
}

}  // namespace kv::automation
