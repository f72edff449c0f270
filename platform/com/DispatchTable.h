#pragma once
// IDispatch for a C++ class from a table of its members:
//
//   class Counter : public kv::com::DispatchObject<Counter, ICounter> {
//   public:
//       static const kv::com::DispatchTable<Counter>& dispatchTable() {
//           static const kv::com::DispatchTable<Counter> table{
//               {"Add", 1, DISPATCH_METHOD, {VT_I4}, [](Counter& c, kv::com::DispatchArgs& a) {
//                    return kv::com::Variant(c.add(a[0].toInt32())); }},
//               {"Value", 2, DISPATCH_PROPERTYGET, {}, ...},
//               {"Value", 2, DISPATCH_PROPERTYPUT, {VT_I4}, ...}};
//           return table;
//       }
//   };
//
// Arguments reach the invoker in natural order, converted to the declared
// types (VT_VARIANT takes any value as it came; a declared VT_BYREF type must be
// passed by reference). Failures: unknown DISPID or kind DISP_E_MEMBERNOTFOUND;
// wrong count DISP_E_BADPARAMCOUNT; an argument that does not convert
// DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with its position in puArgErr; an
// invoker that raises gives DISP_E_EXCEPTION with EXCEPINFO filled.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

namespace kv::com {

// What a caller is told of an argument that does not fit: its place (from
// 1), the member, what the argument takes and what was sent (a text cut as
// messages echo values); why is DISP_E_OVERFLOW for a number out of range,
// else the value is of the wrong kind. Shared by every member's arguments.
std::string argumentMismatchText(const std::string& member, size_t position, const std::string& takes,
                                 const Variant& given, HRESULT why);
// What an argument declared as vt takes, in words ("a whole number (int32)").
std::string argumentTypeText(VARTYPE vt);

// value, argument position of member (any value, VT_VARIANT), through
// convert: a value it cannot take is refused (DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW) naming the argument, the member and what it takes.
template <class Convert>
auto convertedArgument(const Variant& value, const std::string& member, size_t position, const std::string& takes,
                       Convert&& convert)
{
    try {
        return convert(value);
    } catch (const ComError& e) {
        if (e.result() != DISP_E_TYPEMISMATCH && e.result() != DISP_E_OVERFLOW) throw;
        throw ComError(e.result(), IID_NULL, argumentMismatchText(member, position, takes, value, e.result()));
    }
}

// The converted arguments of one call, in natural order.
class DispatchArgs {
public:
    explicit DispatchArgs(std::vector<Variant>& values, std::string member = {})
        : values_(values), member_(std::move(member))
    {
    }
    size_t size() const noexcept { return values_.size(); }
    Variant& operator[](size_t i) { return values_.at(i); }
    const Variant& operator[](size_t i) const { return values_.at(i); }
    const std::string& member() const noexcept { return member_; }

    // Argument i through convert, as convertedArgument.
    template <class Convert>
    auto converted(size_t i, const std::string& takes, Convert&& convert) const
    {
        return convertedArgument(values_.at(i), member_, i + 1, takes, std::forward<Convert>(convert));
    }

private:
    std::vector<Variant>& values_;
    std::string member_;
};

// The type-independent part: lookup, argument checks, conversion, error mapping.
class DispatchTableBase {
public:
    using RawInvoker = std::function<Variant(void* self, DispatchArgs& args)>;
    struct RawMember {
        std::string name;
        DISPID id = DISPID_UNKNOWN;
        uint16_t kind = DISPATCH_METHOD;  // one of METHOD, PROPERTYGET, PROPERTYPUT, PROPERTYPUTREF
        std::vector<VARTYPE> params;
        RawInvoker call;
        // What the member answers, for descriptions of the interface
        // (VT_EMPTY: nothing; VT_VARIANT: any value).
        VARTYPE result = VT_VARIANT;
    };

    HRESULT idsOfNames(const std::string* names, uint32_t count, DISPID* ids) const;
    HRESULT invoke(void* self, DISPID id, uint16_t flags, DISPPARAMS* params, Variant* result, EXCEPINFO* excepInfo,
                   uint32_t* argErr) const;
    // The member called for this DISPID and flags, or null.
    const RawMember* find(DISPID id, uint16_t flags) const;
    // Every member in table order.
    const std::vector<RawMember>& members() const noexcept { return members_; }

protected:
    explicit DispatchTableBase(std::vector<RawMember> members);

private:
    std::vector<RawMember> members_;
};

template <class Self>
class DispatchTable : public DispatchTableBase {
public:
    using Invoker = std::function<Variant(Self& self, DispatchArgs& args)>;
    struct Member {
        std::string name;
        DISPID id;
        uint16_t kind;
        std::vector<VARTYPE> params;
        Invoker call;
        VARTYPE result = VT_VARIANT;
    };

    DispatchTable(std::initializer_list<Member> members) : DispatchTableBase(wrap(members)) {}

private:
    static std::vector<RawMember> wrap(std::initializer_list<Member> members)
    {
        std::vector<RawMember> raw;
        raw.reserve(members.size());
        for (const Member& m : members) {
            Invoker call = m.call;
            raw.push_back({m.name, m.id, m.kind, m.params,
                           [call](void* self, DispatchArgs& args) { return call(*static_cast<Self*>(self), args); },
                           m.result});
        }
        return raw;
    }
};

// Implements IDispatch's four methods from Self::dispatchTable() for an object
// whose interfaces (listed as for ComObject) include IDispatch or a dual.
template <class Self, class... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
public:
    HRESULT GetTypeInfoCount(uint32_t* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** ppTInfo) override
    {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, const std::string* names, uint32_t cNames, LCID, DISPID* rgDispId) override
    {
        return Self::dispatchTable().idsOfNames(names, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, Variant* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override
    {
        return Self::dispatchTable().invoke(static_cast<Self*>(this), id, flags, params, result, excepInfo, argErr);
    }
};

}  // namespace kv::com
