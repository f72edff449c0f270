// The Delete key and Edit > Delete on the map while a session runs: the
// selected features go, as one undo step of the active frame.
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureEditCommand.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {
// The tools under which Delete means the selected features: the sketch and
// construction tools, Split, Extend, Trim, the selecting tools of the
// session and of the map, and the Trace tool.
bool deletesFeatures(int tool)
{
    return (tool >= ID_EDITOR_SKETCH_TOOL && tool <= ID_EDITOR_SPLIT_TOOL) || tool == ID_EDITOR_EXTEND_TOOL ||
           tool == ID_EDITOR_TRIM_TOOL || tool == ID_EDITOR_SELECT_FEATURES || tool == ID_SELECT_FEATURES ||
           tool == ID_EDITOR_TRACE_TOOL;
}
}  // namespace

bool CEditSession::CanDeleteSelectedFeatures()
{
    CMapFrameData* frame = activeFrame();
    return frame && frame->IsEditing && deletesFeatures(mapViewSettings().currentToolId) &&
           frame->CountSelectedFeatures() > 0;
}

bool CEditSession::DeleteSelectedFeatures()
{
    if (!CanDeleteSelectedFeatures()) return false;
    int deleted = 0;
    RunFeatureEditCommand(view_, [&](FeatureEditCommand& command) {
        for (const auto& layer : FeatureLayersOfMap(command.frame()->Map.get())) {
            const int n = DeleteSelectedFeaturesOfLayer(layer.get());
            deleted += n;
            for (int i = 0; i < n; ++i) command.noteChange();
        }
    });
    if (deleted == 0) return false;
    CViewEditTools& tools = *CViewEditTools::of(view_);
    tools.SetSketchGeometry(nullptr);
    tools.SetEditVertexFeature(nullptr);
    // The command's finish had the attributes pane and the open table windows read again.
    return true;
}
