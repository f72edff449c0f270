/*
 * Holds the fixed list of events that the application, document and map view objects can fire, and
 * finds one by name. Firing code looks up the entry first, then takes from it the object whose
 * sinks are called, the number they are called with and the form of the arguments.
 */
#include "automation/AutomationEvents.h"

namespace kv::automation {

const std::vector<EventInfo>& allEvents()
{
    using S = EventSource;
    // Numbers are unique only within one source: 1 is BeforeExit, NewDocument and MouseDown. An
    // entry's signature must match what is passed when firing, one letter per argument: "nnii"
    // stands for two short and two int values, and AutomationObjects builds or refuses arguments
    // by it.
    static const std::vector<EventInfo> events{
        {"BeforeExit", S::Application, 1, true, "b"},
        {"NewDocument", S::Document, 1, true, ""},
        {"OpenDocument", S::Document, 2, true, ""},
        {"SaveDocument", S::Document, 3, true, ""},
        {"CloseDocument", S::Document, 4, true, ""},
        {"ActiveViewChanged", S::Document, 5, true, ""},
        {"StartEdit", S::Document, 6, true, ""},
        {"EndEdit", S::Document, 7, true, ""},
        {"DirtyArea", S::Document, 8, true, "o"},
        {"CurrentEditLayer", S::Document, 9, true, "oo"},
        {"StartEdit2", S::Document, 10, true, "o"},
        {"EndEdit2", S::Document, 11, true, "o"},
        {"MouseDown", S::MapView, 1, false, "nnii"},
        {"MouseUp", S::MapView, 2, false, "nnii"},
        {"MouseMove", S::MapView, 3, false, "nnii"},
        {"DblClick", S::MapView, 4, false, ""},
        {"KeyDown", S::MapView, 5, false, "nn"},
        {"KeyUp", S::MapView, 6, false, "nn"},
        {"DrawStarting", S::MapView, 7, false, ""},
        {"DrawCancelled", S::MapView, 8, false, ""},
        {"DrawFinished", S::MapView, 9, false, ""},
        {"size", S::MapView, 10, true, "ii"},
        {"HScroll", S::MapView, 11, true, "i"},
        {"VScroll", S::MapView, 12, true, "i"},
        {"LayerAdd", S::MapView, 13, true, "o"},
        {"LayerRemove", S::MapView, 14, true, "o"},
        {"LayersChanged", S::MapView, 15, true, ""},
        // PaintStarting (16) is never fired.
        {"PaintFinished", S::MapView, 17, false, ""},
        {"MapFrameAdd", S::MapView, 18, true, "o"},
        {"MapFrameRemove", S::MapView, 19, true, "o"},
        {"BeforeMapFrameActiveChanged", S::MapView, 20, true, "o"},
        {"MapFrameActiveChanged", S::MapView, 21, true, "o"},
        {"LayerAdd2", S::MapView, 22, true, "oo"},
        {"LayerRemove2", S::MapView, 23, true, "oo"},
        {"LayersChanged2", S::MapView, 24, true, "o"},
    };
    return events;
}

const EventInfo* findEvent(std::string_view name)
{
    // The comparison is exact, so "size" is found and "Size" gives null. The pointer returned
    // stays valid until the program ends, because the list is constant.
    for (const EventInfo& e : allEvents())
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace kv::automation
