#pragma once
// The one connection point of an automation object and the answers of its
// IConnectionPointContainer: the point for the object's event interface,
// CONNECT_E_NOCONNECTION for any other.
#include "platform/com/ConnectionPoint.h"

namespace kv::automation {

template <class Events>
class EventPoint {
public:
    kv::com::ConnectionPoint<Events>& operator*() const { return *point_; }
    kv::com::ConnectionPoint<Events>* operator->() const { return point_.get(); }

    HRESULT find(REFIID riid, IConnectionPoint** ppCP) const
    {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        if (riid != Events::iid) return CONNECT_E_NOCONNECTION;
        *ppCP = point_.get();
        point_->AddRef();
        return S_OK;
    }
    // Enumeration of the points is not offered: clients ask by interface.
    static HRESULT enumerate(IUnknown** ppEnum)
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }

private:
    kv::com::ComPtr<kv::com::ConnectionPoint<Events>> point_ = kv::com::make<kv::com::ConnectionPoint<Events>>();
};

}  // namespace kv::automation
