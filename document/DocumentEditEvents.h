#pragma once
// The document's edit-session events for automation clients: StartEdit and
// EndEdit (no arguments), StartEdit2 and EndEdit2 (the map) and
// CurrentEditLayer (the map and the edit target layer, none when the session
// ends). Sinks connect to the point of _IDocumentEditEvents; every event also
// goes through the document's automation hook under its name.
#include "engine/carto/IMap.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

struct _IDocumentEditEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{A71AAAFC-4EC3-4270-ACD1-29980C2E0C51}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdStartEdit = 1;
inline constexpr DISPID kDispIdEndEdit = 2;
inline constexpr DISPID kDispIdStartEdit2 = 3;
inline constexpr DISPID kDispIdEndEdit2 = 4;
inline constexpr DISPID kDispIdCurrentEditLayer = 5;

class DocumentEditEvents : public kv::com::ComObject<IConnectionPointContainer> {
public:
    DocumentEditEvents();
    ~DocumentEditEvents();

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    void Fire_StartEdit();
    void Fire_EndEdit();
    void RaiseStartEdit2Event(IMap* map);
    void RaiseEndEdit2Event(IMap* map);
    void RaiseCurrentEditLayerEvent(IMap* map, IUnknown* layer);

private:
    // Arguments in natural order.
    void fire(DISPID id, const char* name, IMap* map, IUnknown* layer, int argCount);
    kv::com::ComPtr<kv::com::ConnectionPoint<_IDocumentEditEvents>> point_;
};
