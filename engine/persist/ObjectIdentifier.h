#pragma once
// An object that names itself by a GUID that stays the same across saves.
#include "platform/com/Unknown.h"

struct IObjectIdentifier : IUnknown {
    static constexpr IID iid = kv::com::guid("{8D44CEF7-A312-47AB-B0CF-8EC50D762E45}");
    using Base = IUnknown;

    virtual GUID GetIdentifier() = 0;
};
