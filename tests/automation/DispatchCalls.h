#pragma once
// Calls automation members by name through IDispatch, as late-bound clients do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

namespace kv::test {

// Calls a member by name; the result code as Invoke gave it.
inline HRESULT callMember(IDispatch* object, const char* name, uint16_t kind, std::vector<kv::com::Variant> args,
                          kv::com::Variant* result = nullptr, EXCEPINFO* info = nullptr)
{
    DISPID id = DISPID_UNKNOWN;
    const std::string n = name;
    const HRESULT found = object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(found)) return found;
    std::vector<kv::com::Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = uint32_t(reversed.size());
    DISPID named = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    kv::com::Variant ignored;
    EXCEPINFO ignoredInfo;
    uint32_t argErr = 0;
    return object->Invoke(id, IID_NULL, 0, kind, &params, result ? result : &ignored, info ? info : &ignoredInfo,
                          &argErr);
}

// Reads a property (with arguments when indexed), expecting success.
inline kv::com::Variant get(IDispatch* object, const char* name, std::vector<kv::com::Variant> args = {})
{
    kv::com::Variant r;
    EXCEPINFO info;
    const HRESULT hr = callMember(object, name, DISPATCH_PROPERTYGET, std::move(args), &r, &info);
    EXPECT_EQ(hr, S_OK) << name << ": " << info.bstrDescription;
    return r;
}

// Calls a method, expecting success; its result.
inline kv::com::Variant call(IDispatch* object, const char* name, std::vector<kv::com::Variant> args = {})
{
    kv::com::Variant r;
    EXCEPINFO info;
    const HRESULT hr = callMember(object, name, DISPATCH_METHOD, std::move(args), &r, &info);
    EXPECT_EQ(hr, S_OK) << name << ": " << info.bstrDescription;
    return r;
}

}  // namespace kv::test
