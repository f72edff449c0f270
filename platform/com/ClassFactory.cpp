/*
 * Wraps a creator function as a class factory whose reference count decides its own lifetime, and
 * turns what the creator throws into a result code.
 */
#include "platform/com/ClassFactory.h"

#include <new>

#include "platform/com/ErrorInfo.h"

namespace kv::com {

HRESULT FunctionClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IUnknown::iid && riid != IClassFactory::iid) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

uint32_t FunctionClassFactory::Release()
{
    const uint32_t r = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (r == 0) delete this;
    return r;
}

HRESULT FunctionClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    clearErrorInfo();
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    try {
        // This local reference keeps the new object alive through the query; if riid is not
        // supported, releasing it on return destroys the object unless the creator kept a
        // reference.
        ComPtr<IUnknown> object = create_();
        if (!object) return E_OUTOFMEMORY;
        return object->QueryInterface(riid, ppvObject);
    } catch (...) {
        return resultOfCaughtError();
    }
}

HRESULT FunctionClassFactory::LockServer(bool fLock)
{
    if (fLock) {
        Module::lock();
    } else {
        Module::unlock();
    }
    return S_OK;
}

}  // namespace kv::com
