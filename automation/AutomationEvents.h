#pragma once
// The events of the application, document and map view objects: which
// object fires each, its number and arguments, and delivery to the sinks
// of a connection point (in connection order, a sink that disconnected
// during delivery skipped, the result of the last call returned).
#include <string_view>
#include <vector>

#include "automation/AutomationInterfaces.h"
#include "platform/com/ConnectionPoint.h"

namespace kv::automation {

enum class EventSource { Application, Document, MapView };

struct EventInfo {
    const char* name;
    EventSource source;
    DISPID id;
    // Whether the sinks are handed a result VARIANT.
    bool result;
    // The D-Bus signature of the arguments ("" none, "o" an object, "nnii" ...).
    const char* signature;
};

// The event of that name, or null.
const EventInfo* findEvent(std::string_view name);
const std::vector<EventInfo>& allEvents();

// Calls every connected sink's Invoke with the arguments (natural order;
// they go last first, as dispatch calls take them). 0 without a sink.
template <class Sink>
HRESULT deliverEvent(kv::com::ConnectionPoint<Sink>& point, DISPID id, const std::vector<kv::com::Variant>& args,
                     bool withResult)
{
    return point.fire([&](Sink* sink) -> HRESULT {
        std::vector<kv::com::Variant> reversed(args.rbegin(), args.rend());
        DISPPARAMS params;
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = static_cast<uint32_t>(reversed.size());
        kv::com::Variant result;
        return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                            withResult ? &result : nullptr, nullptr, nullptr);
    });
}

}  // namespace kv::automation
