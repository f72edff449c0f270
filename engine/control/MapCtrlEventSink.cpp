/*
 * Receives the map control's events through the generic Invoke call and hands them on as typed
 * virtual calls. Invoke picks the handler by dispatch id, unpacks the positional arguments and
 * turns an exception into a returned result. The type information and name queries offer nothing,
 * so a caller must already know the ids.
 */
#include "engine/control/MapCtrlEventSink.h"

namespace kv::engine {

HRESULT MapCtrlEventSink::GetTypeInfoCount(uint32_t* n)
{
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}

HRESULT MapCtrlEventSink::GetTypeInfo(uint32_t, LCID, IUnknown** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT MapCtrlEventSink::GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*)
{
    return DISP_E_UNKNOWNNAME;
}

HRESULT MapCtrlEventSink::Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, kv::com::Variant*,
                                 EXCEPINFO* excepInfo, uint32_t*)
{
    // Null params count as zero arguments, so the mouse and key events return DISP_E_BADPARAMCOUNT
    // before arg touches the pointer. With six arguments the button, arg(0), is rgvarg[5] and
    // arg(5) is rgvarg[0].
    const uint32_t n = params ? params->cArgs : 0;
    // Arguments arrive last first.
    auto arg = [&](uint32_t i) -> const kv::com::Variant& { return params->rgvarg[n - 1 - i]; };
    try {
        switch (id) {
        case kDispIdMouseDown:
        case kDispIdMouseUp:
        case kDispIdMouseMove: {
            if (n < 4) return DISP_E_BADPARAMCOUNT;
            // The map position is optional: with four or five arguments the handler gets 0, 0.
            const double mx = n >= 6 ? arg(4).toDouble() : 0, my = n >= 6 ? arg(5).toDouble() : 0;
            const int32_t b = arg(0).toInt32(), s = arg(1).toInt32(), x = arg(2).toInt32(), y = arg(3).toInt32();
            if (id == kDispIdMouseDown) onMouseDown(b, s, x, y, mx, my);
            else if (id == kDispIdMouseUp)
                onMouseUp(b, s, x, y, mx, my);
            else
                onMouseMove(b, s, x, y, mx, my);
            return S_OK;
        }
        case kDispIdDblClick: onDoubleClick(); return S_OK;
        case kDispIdKeyDown:
        case kDispIdKeyUp:
            if (n < 2) return DISP_E_BADPARAMCOUNT;
            if (id == kDispIdKeyDown) onKeyDown(arg(0).toInt32(), arg(1).toInt32());
            else
                onKeyUp(arg(0).toInt32(), arg(1).toInt32());
            return S_OK;
        case kDispIdBeforeDraw: onBeforeDraw(); return S_OK;
        case kDispIdDrawCancelled: onDrawCancelled(); return S_OK;
        case kDispIdDrawFinished: onDrawFinished(); return S_OK;
        case kDispIdExtentUpdated: onExtentUpdated(); return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    } catch (...) {
        // What a handler or an argument conversion throws ends here and does not unwind into the
        // code that fired the event.
        return kv::com::dispatchExceptionOfCaughtError(excepInfo, "map control event sink");
    }
}

}  // namespace kv::engine
