/*
 * Resolves the sketch tool and the edit environment of a view through one shared set of
 * replaceable lookups; just the tool has a fallback.
 */
#include "editing/SketchObjects.h"

#include "document/CKestrava3View.h"

namespace kv::editing {

SketchObjectLookup& sketchObjectLookup()
{
    // Built on the first call, so static initialisers elsewhere can fill it in whatever order they
    // run.
    static SketchObjectLookup lookup;
    return lookup;
}

kv::com::ComPtr<IEditTool> CurrentSketchTool(CKestrava3View& view)
{
    if (const auto& find = sketchObjectLookup().currentSketchTool) return find(view);
    const auto control = view.mapControl();
    const auto tool = control ? control->currentTool() : kv::com::ComPtr<ITool>();
    return tool ? tool.query<IEditTool>() : kv::com::ComPtr<IEditTool>();
}

kv::com::ComPtr<IEditEnvironment> ViewEditEnvironment(CKestrava3View& view)
{
    if (const auto& find = sketchObjectLookup().editEnvironment) return find(view);
    return {};
}

}  // namespace kv::editing
