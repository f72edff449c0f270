#pragma once
// A base for C++ sinks of the map control's events: Invoke is decoded into one
// virtual method per event. Sinks override what they need.
#include "engine/control/IMapCtrl.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class MapCtrlEventSink : public kv::com::ComObject<_IMapCtrlEvents> {
public:
    virtual void onMouseDown(int32_t /*button*/, int32_t /*shift*/, int32_t /*x*/, int32_t /*y*/, double /*mapX*/,
                             double /*mapY*/) {}
    virtual void onMouseUp(int32_t /*button*/, int32_t /*shift*/, int32_t /*x*/, int32_t /*y*/, double /*mapX*/,
                           double /*mapY*/) {}
    virtual void onMouseMove(int32_t /*button*/, int32_t /*shift*/, int32_t /*x*/, int32_t /*y*/, double /*mapX*/,
                             double /*mapY*/) {}
    virtual void onDoubleClick() {}
    virtual void onKeyDown(int32_t /*keyCode*/, int32_t /*shift*/) {}
    virtual void onKeyUp(int32_t /*keyCode*/, int32_t /*shift*/) {}
    virtual void onBeforeDraw() {}
    virtual void onDrawCancelled() {}
    virtual void onDrawFinished() {}
    virtual void onExtentUpdated() {}

    HRESULT GetTypeInfoCount(uint32_t* n) override;
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** out) override;
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, kv::com::Variant*, EXCEPINFO*,
                   uint32_t*) override;
};

}  // namespace kv::engine
