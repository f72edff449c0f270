#pragma once
// Implementation base for objects: reference counting and QueryInterface over
// the listed interfaces and every interface up their `Base` chains.
//
//   class Envelope : public kv::com::ComObject<IEnvelope, IPersistXML> { ... };
//   auto env = kv::com::make<Envelope>(...);   // ComPtr<Envelope>, one reference
//
// An object answers IUnknown with one pointer (its first interface), which is
// what object identity compares.
#include <atomic>
#include <type_traits>
#include <utility>

#include "platform/com/ComPtr.h"

namespace kv::com {

namespace detail {
template <class I>
constexpr bool chainHas(const IID& riid)
{
    if (riid == I::iid) return true;
    if constexpr (!std::is_same_v<I, IUnknown>) {
        return chainHas<typename I::Base>(riid);
    } else {
        return false;
    }
}

template <class First, class... Rest>
struct FirstOf {
    using type = First;
};
}  // namespace detail

// Counts live objects so a module can tell whether it may be unloaded.
struct ObjectCounter {
    static std::atomic<long>& live();
};

template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() { ObjectCounter::live().fetch_add(1, std::memory_order_relaxed); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid) {
            *ppv = static_cast<IUnknown*>(static_cast<typename detail::FirstOf<Interfaces...>::type*>(this));
        } else {
            (void)(... || tryInterface<Interfaces>(riid, ppv));
            if (!*ppv) *ppv = queryExtra(riid);
        }
        if (!*ppv) return E_NOINTERFACE;
        static_cast<IUnknown*>(static_cast<typename detail::FirstOf<Interfaces...>::type*>(this))->AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override
    {
        const uint32_t r = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (r == 0) delete this;
        return r;
    }

    // The object's identity pointer.
    IUnknown* identity() { return static_cast<typename detail::FirstOf<Interfaces...>::type*>(this); }

protected:
    virtual ~ComObject() { ObjectCounter::live().fetch_sub(1, std::memory_order_relaxed); }

    // Hook for interfaces answered outside the list (delegation, tear-offs).
    // Return the interface pointer without adding a reference, or null.
    virtual void* queryExtra(REFIID) { return nullptr; }

private:
    template <class I>
    bool tryInterface(REFIID riid, void** ppv)
    {
        if (!detail::chainHas<I>(riid)) return false;
        *ppv = static_cast<I*>(this);
        return true;
    }

    std::atomic<uint32_t> refs_{0};
};

// Creates an object with one reference held by the returned pointer.
template <class T, class... Args>
ComPtr<T> make(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kv::com
