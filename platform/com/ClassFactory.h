#pragma once
// Class factories: a new instance per request. Aggregation is not supported
// (CLASS_E_NOAGGREGATION); an allocation failure gives E_OUTOFMEMORY, a
// constructor that raises ComError gives its code.
//
// A factory is not counted as a live object of its module (a module caches its
// factories and still unloads); only its LockServer locks count.
#include <atomic>
#include <functional>

#include "platform/com/ComObject.h"
#include "platform/com/Module.h"

struct IClassFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{00000001-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(bool fLock) = 0;
};

namespace kv::com {

// A factory creating objects with `create`, which returns the new object's
// IUnknown (or throws).
class FunctionClassFactory : public IClassFactory {
public:
    using Creator = std::function<ComPtr<IUnknown>()>;
    explicit FunctionClassFactory(Creator create) : create_(std::move(create)) {}
    virtual ~FunctionClassFactory() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override;
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(bool fLock) override;

private:
    Creator create_;
    std::atomic<uint32_t> refs_{0};
};

// The factory of a ComObject class T with a default constructor.
template <class T>
ComPtr<IClassFactory> classFactory()
{
    return ComPtr<IClassFactory>(new FunctionClassFactory([] {
        ComPtr<T> object = make<T>();
        return ComPtr<IUnknown>(object->identity());
    }));
}

inline ComPtr<IClassFactory> classFactory(FunctionClassFactory::Creator create)
{
    return ComPtr<IClassFactory>(new FunctionClassFactory(std::move(create)));
}

}  // namespace kv::com
