#pragma once
// Reference-counting smart pointer for interfaces. Querying for an interface the
// object lacks gives an empty pointer, never an error.
#include <cstddef>
#include <utility>

#include "platform/com/Unknown.h"

namespace kv::com {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes its own reference.
    ComPtr(T* p) noexcept : p_(p)
    {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*>
    ComPtr(const ComPtr<U>& o)
    noexcept : ComPtr(static_cast<T*>(o.get()))
    {
    }
    template <class U>
    requires std::is_convertible_v<U*, T*>
    ComPtr(ComPtr<U>&& o)
    noexcept : p_(static_cast<T*>(o.detach()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept
    {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr attach(T* p) noexcept
    {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    void reset() noexcept
    {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // For out-parameters: releases the current object and hands out the slot.
    T** put() noexcept
    {
        reset();
        return &p_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

    // The interface U of the same object, or empty.
    template <class U>
    ComPtr<U> query() const
    {
        ComPtr<U> r;
        if (p_) {
            void* pv = nullptr;
            if (SUCCEEDED(p_->QueryInterface(U::iid, &pv)) && pv) r = ComPtr<U>::attach(static_cast<U*>(pv));
        }
        return r;
    }

    // The copy handed to a caller of an out-parameter: AddRef'd raw pointer.
    T* copy() const noexcept
    {
        if (p_) p_->AddRef();
        return p_;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Queries p for U: an empty pointer when p is null or lacks U.
template <class U, class T>
ComPtr<U> query(T* p)
{
    return ComPtr<T>(p).template query<U>();
}
template <class U, class T>
ComPtr<U> query(const ComPtr<T>& p)
{
    return p.template query<U>();
}

// Object identity: two pointers name one object when equal or when they yield
// the same IUnknown.
bool sameObject(IUnknown* a, IUnknown* b);

template <class A, class B>
bool sameObject(const ComPtr<A>& a, const ComPtr<B>& b)
{
    auto ua = a.template query<IUnknown>();
    auto ub = b.template query<IUnknown>();
    return sameObject(ua.get(), ub.get());
}

// Writes an interface into an out-parameter the way callers expect: with a
// reference for the caller, E_POINTER when there is no slot.
template <class T>
HRESULT copyOut(const ComPtr<T>& p, T** out)
{
    if (!out) return E_POINTER;
    *out = p.copy();
    return S_OK;
}

}  // namespace kv::com
