#pragma once
// The interface and class of the small server library the loader tests use.
#include "platform/com/Unknown.h"

struct ITestWidget : IUnknown {
    static constexpr IID iid = kv::com::guid("{7D3A41C2-5E0B-4C47-8F0E-6B1B2A9C0D01}");
    using Base = IUnknown;
    virtual int value() = 0;
    virtual void setValue(int v) = 0;
};

inline constexpr CLSID CLSID_TestWidget = kv::com::guid("{7D3A41C2-5E0B-4C47-8F0E-6B1B2A9C0D02}");
inline constexpr CLSID CLSID_TestWidgetMissing = kv::com::guid("{7D3A41C2-5E0B-4C47-8F0E-6B1B2A9C0D03}");

// Extra export: how often DllRegisterServer (+1) and DllUnregisterServer (-1) ran.
using PFN_TestServerRegistrations = int (*)();
