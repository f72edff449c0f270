#pragma once
// A dispatch event sink that hands each event (dispid and arguments, last
// argument first) to a handler. Frames and the view keep one per outside
// object they follow; the cookie is 0 while not advised.
#include <functional>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

template <class Events>
class EventSink : public kv::com::ComObject<Events> {
public:
    using Handler = std::function<void(DISPID, DISPPARAMS*)>;
    explicit EventSink(Handler h) : handler_(std::move(h)) {}

    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** p) override
    {
        if (p) *p = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, kv::com::Variant*, EXCEPINFO*,
                   uint32_t*) override
    {
        if (handler_) handler_(id, params);
        return S_OK;
    }

    // Advises on the source's point for Events; false when it has none.
    bool advise(IUnknown* source)
    {
        unadvise();
        auto container = kv::com::query<IConnectionPointContainer>(source);
        if (!container) return false;
        kv::com::ComPtr<IConnectionPoint> point;
        if (FAILED(container->FindConnectionPoint(Events::iid, point.put())) || !point) return false;
        uint32_t cookie = 0;
        if (FAILED(point->Advise(static_cast<Events*>(this), &cookie))) return false;
        point_ = point;
        cookie_ = cookie;
        return true;
    }
    void unadvise()
    {
        if (point_ && cookie_) point_->Unadvise(cookie_);
        point_ = nullptr;
        cookie_ = 0;
    }
    bool connected() const { return cookie_ != 0; }
    void setHandler(Handler h) { handler_ = std::move(h); }

private:
    Handler handler_;
    kv::com::ComPtr<IConnectionPoint> point_;
    uint32_t cookie_ = 0;
};

// The first argument of an event as an object, or null.
IUnknown* eventObjectArgument(DISPPARAMS* params);
