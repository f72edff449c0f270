#pragma once
// Outgoing interfaces (events). A source owns one ConnectionPoint per event
// interface and fires through it; sinks connect with Advise or a Connection.
//
// Slots: Advise puts the sink in the first free slot of a growable array and
// the cookie names that slot (index + 1; 0 is never a cookie); Unadvise empties
// it. Fire reads the number of slots once and then visits each slot in index
// order, holding a reference to the sink while calling it. A slot emptied during
// delivery is skipped and delivery goes on; sinks may advise, unadvise and fire
// again from inside a call.
#include <functional>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* piid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    // CONNECT_E_CANNOTCONNECT when the sink lacks the event interface,
    // CONNECT_E_ADVISELIMIT when the point is full.
    virtual HRESULT Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that names no connected sink.
    virtual HRESULT Unadvise(uint32_t dwCookie) = 0;
    virtual HRESULT EnumConnections(IUnknown** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    virtual HRESULT EnumConnectionPoints(IUnknown** ppEnum) = 0;
    // CONNECT_E_NOCONNECTION when the object has no point for riid.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

namespace kv::com {

template <class Sink>
class ConnectionPoint : public ComObject<IConnectionPoint> {
public:
    // maxConnections 0: no limit.
    explicit ConnectionPoint(size_t maxConnections = 0) : max_(maxConnections) {}

    HRESULT GetConnectionInterface(IID* piid) override
    {
        if (!piid) return E_POINTER;
        *piid = Sink::iid;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override
    {
        if (ppCPC) *ppCPC = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) override
    {
        if (!pdwCookie) return E_POINTER;
        *pdwCookie = 0;
        if (!pUnkSink) return E_POINTER;
        ComPtr<Sink> sink = query<Sink>(pUnkSink);
        if (!sink) return CONNECT_E_CANNOTCONNECT;
        std::lock_guard lock(mutex_);
        size_t slot = 0;
        while (slot < slots_.size() && slots_[slot]) ++slot;
        if (max_ && slot >= max_) return CONNECT_E_ADVISELIMIT;
        if (slot == slots_.size()) slots_.emplace_back();
        slots_[slot] = std::move(sink);
        *pdwCookie = static_cast<uint32_t>(slot + 1);
        return S_OK;
    }
    HRESULT Unadvise(uint32_t dwCookie) override
    {
        ComPtr<Sink> released;  // released after the lock, as a sink may re-enter
        {
            std::lock_guard lock(mutex_);
            if (dwCookie == 0 || dwCookie > slots_.size() || !slots_[dwCookie - 1]) return CONNECT_E_NOCONNECTION;
            released = std::move(slots_[dwCookie - 1]);
            slots_[dwCookie - 1] = nullptr;
        }
        return S_OK;
    }
    HRESULT EnumConnections(IUnknown** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }

    // Typed advise for sinks in this process; raises ComError.
    uint32_t advise(const ComPtr<Sink>& sink)
    {
        uint32_t cookie = 0;
        check<IConnectionPoint>(Advise(sink.get(), &cookie));
        return cookie;
    }

    // Calls f(Sink*) for every connected sink in slot order. f may return an
    // HRESULT; the last one is returned (S_OK when no sink is connected).
    template <class F>
    HRESULT fire(F&& f)
    {
        size_t count;
        {
            std::lock_guard lock(mutex_);
            count = slots_.size();
        }
        HRESULT last = S_OK;
        for (size_t i = 0; i < count; ++i) {
            ComPtr<Sink> sink;
            {
                std::lock_guard lock(mutex_);
                if (i < slots_.size()) sink = slots_[i];
            }
            if (!sink) continue;
            if constexpr (std::is_convertible_v<std::invoke_result_t<F&, Sink*>, HRESULT>) {
                last = f(sink.get());
            } else {
                f(sink.get());
            }
        }
        return last;
    }

    size_t connectionCount() const
    {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& s : slots_) n += s ? 1 : 0;
        return n;
    }
    // Drops every sink (the source is going away).
    void clear()
    {
        std::vector<ComPtr<Sink>> released;
        std::lock_guard lock(mutex_);
        released.swap(slots_);
    }

private:
    size_t max_;
    mutable std::mutex mutex_;
    std::vector<ComPtr<Sink>> slots_;
};

// An advise held for the life of this object: disconnects when destroyed. It
// keeps the connection point alive, so it may outlive the source.
class Connection {
public:
    Connection() = default;
    // Raises ComError (code, IConnectionPoint's iid) when the point refuses.
    Connection(const ComPtr<IConnectionPoint>& point, IUnknown* sink);
    // Finds the point for eventsIid through the source's IConnectionPointContainer.
    // Raises ComError (CONNECT_E_NOCONNECTION) when the source has none.
    static Connection to(IUnknown* source, REFIID eventsIid, IUnknown* sink);
    ~Connection() { disconnect(); }
    Connection(Connection&& o) noexcept;
    Connection& operator=(Connection&& o) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const noexcept { return cookie_ != 0; }
    uint32_t cookie() const noexcept { return cookie_; }
    void disconnect() noexcept;

private:
    ComPtr<IConnectionPoint> point_;
    uint32_t cookie_ = 0;
};

}  // namespace kv::com
