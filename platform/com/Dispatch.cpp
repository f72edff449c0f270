/*
 * The client side of late-bound calls, plus the error mapping used by the called side. The named
 * helpers look up the DISPID and pass it to invoke, which lays out the arguments, makes the call
 * and turns a failing result into a ComError. In the other direction,
 * dispatchExceptionOfCaughtError turns a caught C++ exception into the EXCEPINFO that invoke reads
 * its text and code from.
 */
#include "platform/com/Dispatch.h"

#include <algorithm>
#include <new>

#include "platform/com/ComError.h"

namespace kv::com {

HRESULT dispatchExceptionOfCaughtError(EXCEPINFO* info, const std::string& source) noexcept
{
    try {
        try {
            // Rethrows the exception the caller is handling so that it can be sorted by type; with
            // none being handled this would end the program.
            throw;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            if (info) {
                *info = EXCEPINFO{};
                info->bstrSource = source;
                info->bstrDescription = errorText(e);
                const auto* com = dynamic_cast<const ComError*>(&e);
                // A ComError that carries a success code is reported as E_FAIL, so scode is a
                // failure whenever info is filled from an exception.
                info->scode = com && FAILED(com->result()) ? com->result() : E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
    } catch (...) {
        return E_OUTOFMEMORY;  // the words did not fit in memory
    }
}

DISPID dispIdOf(IDispatch* object, const std::string& name)
{
    checkPointer<IDispatch>(object, "No object to call \"" + name + "\" on");
    DISPID id = DISPID_UNKNOWN;
    check<IDispatch>(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id),
                     "Unknown member \"" + name + "\"");
    return id;
}

Variant invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<Variant> args)
{
    checkPointer<IDispatch>(object);
    std::reverse(args.begin(), args.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = args.data();
    params.cArgs = static_cast<uint32_t>(args.size());
    // A put marks its value as the one named argument. The value was given last, so after the
    // reversal it sits at rgvarg[0], where the named argument belongs.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO excep;
    uint32_t argErr = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        throw ComError(FAILED(excep.scode) ? excep.scode : hr, IDispatch::iid, excep.bstrDescription);
    }
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
        // The object's own words name the argument and what it takes.
        if (!excep.bstrDescription.empty()) throw ComError(hr, IDispatch::iid, excep.bstrDescription);
        // argErr counts in the reversed array. With three arguments, argErr 2 gives 3 - 1 - 2 = 0,
        // reported as argument 1; the min keeps an index past the end from wrapping below zero.
        const size_t natural = args.empty() ? 0 : args.size() - 1 - std::min<size_t>(argErr, args.size() - 1);
        throw ComError(hr, IDispatch::iid, "Argument " + std::to_string(natural + 1) + " has the wrong type");
    }
    check<IDispatch>(hr);
    return result;
}

Variant callMethod(IDispatch* object, const std::string& name, std::vector<Variant> args)
{
    return invoke(object, dispIdOf(object, name), DISPATCH_METHOD, std::move(args));
}

Variant getProperty(IDispatch* object, const std::string& name, std::vector<Variant> args)
{
    return invoke(object, dispIdOf(object, name), DISPATCH_PROPERTYGET, std::move(args));
}

void putProperty(IDispatch* object, const std::string& name, Variant value)
{
    std::vector<Variant> args;
    args.push_back(std::move(value));
    invoke(object, dispIdOf(object, name), DISPATCH_PROPERTYPUT, std::move(args));
}

}  // namespace kv::com
