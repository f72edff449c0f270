#pragma once
// Where the sketch commands find the view's sketch tool and edit environment.
// The view's tool code makes those objects; it tells the sketch commands
// where they are by filling in these lookups. While a lookup is empty the
// current sketch tool is the map control's current tool when that is a
// sketch tool, and the view has no edit environment (finishing a sketch
// then writes nothing).
#include <functional>

#include "engine/editing/IEditTools.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;

namespace kv::editing {

struct SketchObjectLookup {
    // The tool that builds the sketch now (none when no sketch tool is current).
    std::function<kv::com::ComPtr<IEditTool>(CKestrava3View&)> currentSketchTool;
    // The view's edit environment, whose current task takes finished sketches.
    std::function<kv::com::ComPtr<IEditEnvironment>(CKestrava3View&)> editEnvironment;
};
SketchObjectLookup& sketchObjectLookup();

kv::com::ComPtr<IEditTool> CurrentSketchTool(CKestrava3View& view);
kv::com::ComPtr<IEditEnvironment> ViewEditEnvironment(CKestrava3View& view);

}  // namespace kv::editing
