#pragma once
// Storage for one by-reference argument of a call that a client (the bus or
// Python) makes on a dispatch object: the member writes its answer here.
#include <string>

#include "platform/com/Variant.h"

namespace kv::automation {

struct ByRefSlot {
    double d = 0;
    int32_t i = 0;
    VARIANT_BOOL b = 0;
    std::string s;
    kv::com::Variant v;
    // A reference to the slot of vt's type, holding initial (nothing: zero or empty).
    kv::com::Variant reference(VARTYPE vt, const kv::com::Variant& initial = kv::com::Variant())
    {
        using kv::com::Variant;
        switch (vt & VT_TYPEMASK) {
        case VT_R8: d = initial.isEmpty() ? 0.0 : initial.toDouble(); return Variant::byRef(&d);
        case VT_I4: i = initial.isEmpty() ? 0 : initial.toInt32(); return Variant::byRef(&i);
        case VT_BOOL: b = !initial.isEmpty() && initial.toBool() ? VARIANT_TRUE : VARIANT_FALSE; return Variant::byRef(&b);
        case VT_BSTR: s = initial.isEmpty() ? std::string() : initial.toString(); return Variant::byRef(&s);
        default: v = initial; return Variant::byRef(&v);
        }
    }
};

}  // namespace kv::automation
