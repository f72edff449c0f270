#pragma once
// The program's objects behind what a client handed in: a face's engine
// object (a map, a layer), or the object itself; none for anything that is
// no object.
#include "platform/com/Variant.h"

namespace kv::automation {

kv::com::ComPtr<IUnknown> engineObjectOf(const kv::com::Variant& value);

}  // namespace kv::automation
