/*
 * Delivers the edit-session events by two routes: first to the sinks on the single connection
 * point, through Invoke, then to the automation hook by name. The public event methods only choose
 * the id, name and arguments; fire does both deliveries.
 */
#include "document/DocumentEditEvents.h"

#include "document/IAutomationEvents.h"

DocumentEditEvents::DocumentEditEvents() : point_(kv::com::make<kv::com::ConnectionPoint<_IDocumentEditEvents>>()) {}

// A client may still hold the point it got from FindConnectionPoint, so its sinks are dropped
// here.
DocumentEditEvents::~DocumentEditEvents() { point_->clear(); }

HRESULT DocumentEditEvents::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT DocumentEditEvents::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _IDocumentEditEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(point_.copy());
    return S_OK;
}

void DocumentEditEvents::Fire_StartEdit() { fire(kDispIdStartEdit, "StartEdit", nullptr, nullptr, 0); }
void DocumentEditEvents::Fire_EndEdit() { fire(kDispIdEndEdit, "EndEdit", nullptr, nullptr, 0); }
void DocumentEditEvents::RaiseStartEdit2Event(IMap* map) { fire(kDispIdStartEdit2, "StartEdit2", map, nullptr, 1); }
void DocumentEditEvents::RaiseEndEdit2Event(IMap* map) { fire(kDispIdEndEdit2, "EndEdit2", map, nullptr, 1); }
void DocumentEditEvents::RaiseCurrentEditLayerEvent(IMap* map, IUnknown* layer)
{
    fire(kDispIdCurrentEditLayer, "CurrentEditLayer", map, layer, 2);
}

void DocumentEditEvents::fire(DISPID id, const char* name, IMap* map, IUnknown* layer, int argCount)
{
    // Dispatch wants the last argument first.
    kv::com::Variant args[2] = {kv::com::Variant(layer), kv::com::Variant(static_cast<IUnknown*>(map))};
    point_->fire([&](_IDocumentEditEvents* sink) {
        DISPPARAMS params;
        // With two arguments the array is layer, map; with one, args + 1 skips the layer and
        // leaves the map first; with none, cArgs is 0.
        params.rgvarg = argCount == 2 ? args : args + 1;
        params.cArgs = static_cast<uint32_t>(argCount);
        sink->Invoke(id, IID{}, 0x409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    });
    auto mapLayer = kv::com::query<IMapLayer>(layer);
    automationEvents().fireEvent(name, map, mapLayer.get());
}
