/*
 * Carries out late-bound calls against a table of members. A name becomes a DISPID in idsOfNames;
 * invoke then picks the entry for that DISPID and the call's flags, checks the named arguments and
 * the count, converts each argument to its declared type and runs the entry's function on the
 * object. Arguments that do not fit are refused before the member runs, in a sentence built by the
 * text helpers. Whatever the member raises is turned into a result code, so no exception leaves
 * invoke.
 */
#include "platform/com/DispatchTable.h"

#include <new>

#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/EchoedValue.h"

namespace kv::com {

namespace {
// An argument as the member declared it; raises ComError when it does not fit.
Variant convertArgument(const Variant& arg, VARTYPE declared)
{
    if (declared == VT_VARIANT) return arg;
    if (declared & VT_BYREF) {
        // A reference must match exactly: converting would make a new value, and what the member
        // wrote to it would not reach the caller's variable.
        if (arg.vt() == declared) return arg;
        throw ComError(DISP_E_TYPEMISMATCH, IID_NULL, "Argument must be passed by reference as " + varTypeName(declared));
    }
    if (arg.vt() == declared) return arg;
    if (declared == VT_DISPATCH || declared == VT_UNKNOWN) {
        const Variant value = arg.dereferenced();
        // A null value stands for no object, so it becomes a null pointer of the declared
        // interface type instead of going through changeType.
        if (value.vt() == VT_NULL) return declared == VT_DISPATCH ? Variant(static_cast<IDispatch*>(nullptr))
                                                                  : Variant(static_cast<IUnknown*>(nullptr));
    }
    return arg.changeType(declared);
}

// What was sent, in words: a text repeated (cut when long), a number as it came.
std::string givenText(const Variant& given)
{
    const Variant v = given.isByRef() ? given.dereferenced() : given;
    if (v.isArray()) return "a list";
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL: return "nothing";
    case VT_BSTR: return "the text \"" + echoedValue(v.stringValue()) + "\"";
    case VT_BOOL: return "a flag";
    case VT_DISPATCH:
    case VT_UNKNOWN: return "an object";
    default: break;
    }
    try {
        return "the number " + v.toString();
    } catch (const ComError&) {
        return "a value of type " + varTypeName(v.vt());
    }
}
}  // namespace

std::string argumentTypeText(VARTYPE vt)
{
    // The mask drops the VT_BYREF flag, so an int32 passed by reference is described like a plain
    // one.
    switch (vt & VT_TYPEMASK) {
    case VT_I1:
    case VT_I2: return "a whole number (int16)";
    case VT_I4:
    case VT_INT: return "a whole number (int32)";
    case VT_I8: return "a whole number (int64)";
    case VT_UI1: return "a whole number from 0 to 255 (byte)";
    case VT_UI2: return "a whole number from 0 (uint16)";
    case VT_UI4:
    case VT_UINT: return "a whole number from 0 (uint32)";
    case VT_UI8: return "a whole number from 0 (uint64)";
    case VT_R4:
    case VT_R8: return "a number (double)";
    case VT_CY: return "an amount of money (a number)";
    case VT_DATE: return "a date";
    case VT_BOOL: return "a flag (boolean)";
    case VT_BSTR: return "a text (string)";
    case VT_DISPATCH:
    case VT_UNKNOWN: return "an object (its object path)";
    default: return "a value of type " + varTypeName(vt);
    }
}

std::string argumentMismatchText(const std::string& member, size_t position, const std::string& takes,
                                 const Variant& given, HRESULT why)
{
    const std::string which = "Argument " + std::to_string(position) + (member.empty() ? "" : " of " + member);
    // For example, 300 sent as the second argument of Add, declared as a byte, gives "Argument 2
    // of Add takes a whole number from 0 to 255 (byte): the number 300 is out of its range."
    if (why == DISP_E_OVERFLOW) return which + " takes " + takes + ": " + givenText(given) + " is out of its range.";
    return which + " takes " + takes + ", not " + givenText(given) + ".";
}

DispatchTableBase::DispatchTableBase(std::vector<RawMember> members) : members_(std::move(members)) {}

HRESULT DispatchTableBase::idsOfNames(const std::string* names, uint32_t count, DISPID* ids) const
{
    if (count == 0) return S_OK;
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    ids[0] = DISPID_UNKNOWN;
    for (const RawMember& m : members_) {
        if (asciiEqualsNoCase(m.name, names[0])) {
            ids[0] = m.id;
            // The first match will do when the get and put entries of a property share one name
            // and DISPID; find tells them apart by kind later.
            break;
        }
    }
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    for (uint32_t i = 1; i < count; ++i) {
        // Any further name fails the whole call, yet ids[0] keeps the member's DISPID if it was
        // found.
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

const DispatchTableBase::RawMember* DispatchTableBase::find(DISPID id, uint16_t flags) const
{
    const RawMember* method = nullptr;
    const RawMember* get = nullptr;
    const RawMember* put = nullptr;
    for (const RawMember& m : members_) {
        if (m.id != id) continue;
        if (m.kind == DISPATCH_METHOD) method = &m;
        if (m.kind == DISPATCH_PROPERTYGET) get = &m;
        if (m.kind == DISPATCH_PROPERTYPUT || m.kind == DISPATCH_PROPERTYPUTREF) put = &m;
    }
    // A put has no fallback, so putting to a property that has only a get entry finds nothing and
    // invoke answers DISP_E_MEMBERNOTFOUND.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return put;
    if ((flags & DISPATCH_METHOD) && method) return method;
    // A call flagged both METHOD and PROPERTYGET prefers the method and takes the property when
    // there is none. A get alone prefers the property but may still reach a method, while METHOD
    // alone does not reach a property.
    if (flags & DISPATCH_PROPERTYGET) return get ? get : method;
    return nullptr;
}

HRESULT DispatchTableBase::invoke(void* self, DISPID id, uint16_t flags, DISPPARAMS* params, Variant* result,
                                  EXCEPINFO* excepInfo, uint32_t* argErr) const
{
    static DISPPARAMS noParams;
    if (!params) params = &noParams;
    const RawMember* member = find(id, flags);
    if (!member) return DISP_E_MEMBERNOTFOUND;

    // The only named argument understood is the value of a property put.
    const bool put = member->kind == DISPATCH_PROPERTYPUT || member->kind == DISPATCH_PROPERTYPUTREF;
    if (params->cNamedArgs > 0) {
        if (!put || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }
    // The count must match exactly: there are no optional arguments, and the value of a put counts
    // as one.
    if (params->cArgs != member->params.size()) return DISP_E_BADPARAMCOUNT;
    if (params->cArgs > 0 && !params->rgvarg) return E_POINTER;

    std::vector<Variant> args;
    try {
        args.reserve(params->cArgs);
        for (uint32_t i = 0; i < params->cArgs; ++i) {
            // With three arguments, i = 0 reads slot 2 and i = 2 reads slot 0, so args ends up in
            // natural order beside member->params.
            const uint32_t slot = params->cArgs - 1 - i;  // arguments arrive last first
            try {
                args.push_back(convertArgument(params->rgvarg[slot], member->params[i]));
            } catch (const ComError& e) {
                // Conversion failures other than an overflow are reported as a type mismatch,
                // whatever code they carried.
                const HRESULT hr = e.result() == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
                // The slot goes out in the caller's reversed order, while the text below counts
                // from 1 in natural order: a bad first argument of three gives argErr 2 and
                // "Argument 1".
                if (argErr) *argErr = slot;
                // The code and position say it to programs; the words say it
                // to the person who wrote the call.
                if (excepInfo) {
                    *excepInfo = EXCEPINFO{};
                    excepInfo->bstrSource = member->name;
                    excepInfo->bstrDescription = argumentMismatchText(
                        member->name, i + 1, argumentTypeText(member->params[i]), params->rgvarg[slot], hr);
                    excepInfo->scode = hr;
                }
                return hr;
            }
        }
        // The view refers to args without copying it, so args has to outlive the member's call.
        DispatchArgs view(args, member->name);
        Variant value = member->call(self, view);
        if (result) *result = std::move(value);
        return S_OK;
    } catch (...) {
        return dispatchExceptionOfCaughtError(excepInfo, member->name);
    }
}

}  // namespace kv::com
