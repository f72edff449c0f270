#pragma once
// Late-bound calls: members are found by name (GetIDsOfNames) and called by
// DISPID (Invoke) with their arguments in reverse order. Dual interfaces derive
// from IDispatch, so their own methods start at slot 7.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

using DISPID = int32_t;
using LCID = uint32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

inline constexpr uint16_t DISPATCH_METHOD = 0x1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;
inline constexpr LCID LCID_ENGLISH_US = 1033;

// Arguments of a call, last argument first.
struct DISPPARAMS {
    kv::com::Variant* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

// What a member that raised an error reports back (with DISP_E_EXCEPTION).
struct EXCEPINFO {
    uint16_t wCode = 0;
    std::string bstrSource;
    std::string bstrDescription;
    std::string bstrHelpFile;
    uint32_t dwHelpContext = 0;
    HRESULT scode = S_OK;
};

struct IDispatch : IUnknown {
    static constexpr IID iid = kv::com::guid("{00020400-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT GetTypeInfoCount(uint32_t* pctinfo) = 0;
    // No runtime type libraries here: implementations answer E_NOTIMPL.
    virtual HRESULT GetTypeInfo(uint32_t iTInfo, LCID lcid, IUnknown** ppTInfo) = 0;
    // names[0] is the member; further names would be argument names, which are
    // not supported (DISP_E_UNKNOWNNAME). Names compare without regard to case.
    virtual HRESULT GetIDsOfNames(REFIID riid, const std::string* names, uint32_t cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, uint16_t wFlags, DISPPARAMS* pDispParams,
                           kv::com::Variant* pVarResult, EXCEPINFO* pExcepInfo, uint32_t* puArgErr) = 0;
};

namespace kv::com {

// Inside a catch block of Invoke: the error being handled, reported as the
// member's exception (its words and code in info, from source), and the result
// Invoke gives (DISP_E_EXCEPTION; E_OUTOFMEMORY when memory ran out).
HRESULT dispatchExceptionOfCaughtError(EXCEPINFO* info, const std::string& source) noexcept;

// Client helpers: raise ComError (code + IDispatch's iid, with the member's
// error text when it raised one). Arguments are given in natural order.
DISPID dispIdOf(IDispatch* object, const std::string& name);
Variant invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<Variant> args = {});
Variant callMethod(IDispatch* object, const std::string& name, std::vector<Variant> args = {});
Variant getProperty(IDispatch* object, const std::string& name, std::vector<Variant> args = {});
void putProperty(IDispatch* object, const std::string& name, Variant value);

}  // namespace kv::com
