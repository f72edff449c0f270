#include "automation/ProgramEvents.h"

#include "automation/AutomationObjects.h"
#include "engine/geometry/IGeometry.h"

namespace kv::automation {

void ProgramEvents::fireEvent(const char* event, IMap* map, IMapLayer* layer)
{
    AutomationObjects::program().fire(event, map, layer);
}

void ProgramEvents::documentClosing()
{
    if (const auto& closing = AutomationObjects::program().documentClosing) closing();
}

// The changed area goes to sinks in the program; clients on the bus get no
// envelope object (none is published) but learn that an area changed.
void ProgramEvents::fireDirtyArea(IEnvelope* area)
{
    AutomationObjects::program().fireArgs("DirtyArea", {kv::com::Variant(kv::com::query<IUnknown>(area))});
}

void ProgramEvents::fireMouseEvent(const char* event, int button, int shift, int x, int y)
{
    AutomationObjects::program().fireArgs(
        event, {kv::com::Variant(short(button)), kv::com::Variant(short(shift)), kv::com::Variant(x), kv::com::Variant(y)});
}

void ProgramEvents::fireValueEvent(const char* event, std::vector<int> values)
{
    AutomationObjects::program().fireValues(event, values);
}

}  // namespace kv::automation
