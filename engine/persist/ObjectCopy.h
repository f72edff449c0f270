#pragma once
// An object's own copy operation; a copy is a new, independent object.
#include "platform/com/ComPtr.h"

struct IObjectCopy : IUnknown {
    static constexpr IID iid = kv::com::guid("{93B9B032-E926-45E1-9C08-2D9E65BA1D41}");
    using Base = IUnknown;

    // The new object, or empty when the object cannot copy itself.
    virtual kv::com::ComPtr<IUnknown> Copy() = 0;
};
