/*
 * Registers the display module's classes, so that the class registry can create them from their
 * identifiers.
 */
#include "engine/display/CancelTracker.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerDisplayClasses()
{
    auto& r = kv::com::ClassRegistry::instance();
    r.registerClass<DisplayTransformation>(CLSID_DisplayTransformation, "",
                                           kv::com::ClassPersistable);
    // Both identifiers create the same class, and GetClassID reports CLSID_DisplayTransformation
    // for either, so an object created for printing identifies itself as the plain transformation.
    r.registerClass<DisplayTransformation>(CLSID_PrintDisplayTransformation, "",
                                           kv::com::ClassPersistable);
    r.registerClass<Display>(CLSID_Display, "");
    r.registerClass<ScreenDisplay>(CLSID_ScreenDisplay, "");
    r.registerClass<CancelTracker>(CLSID_CancelTracker, "");
}

}  // namespace kv::engine
