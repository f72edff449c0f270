#pragma once
// The object contract every engine and program object follows: query for an
// interface by its identifier, and count references. A query for an interface
// the object lacks answers E_NOINTERFACE with a null pointer; that is never an
// error, callers branch on it.
//
// An interface is a struct with pure virtual methods, a `static constexpr IID iid`
// and `using Base = <parent interface>;` so objects answer queries for every
// interface up its chain.
#include <cstdint>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

struct IUnknown {
    static constexpr IID iid = kv::com::guid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

namespace kv::com {

// The identifier of an interface type.
template <class I>
constexpr const IID& uuidof()
{
    return I::iid;
}

}  // namespace kv::com
