#pragma once
// What the edit session asks of the editing parts built beside it (the edit
// tools and tasks, the edit target combo, the sketch, the attributes and
// vertex panes, the copy buffer of features). Each part fills in its hooks
// when it is there; an empty hook is a step that part would take, skipped.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/geometry/IGeometry.h"

class CKestrava3View;

struct EditSessionHooks {
    // Makes a tool current (0 ends the current tool, the cursor returns to the arrow).
    std::function<void(CKestrava3View&, int toolId)> OnSketchTool;
    // Makes an edit task current (its object goes to the edit environment).
    std::function<void(CKestrava3View&, int taskId)> OnEditTask;
    // With Modify Feature current: the task takes the edit target again.
    std::function<void(CKestrava3View&)> RebindModifyTask;
    // Shows the command as the visible button of its toolbar drop-down.
    std::function<void(int commandId)> SetToolMenuButtonImage;
    // 0 binds the Edit Target combo to the active map and fills it, 1 detaches it.
    std::function<void(CKestrava3View&, int detach)> UpdateEditTargetCombo;
    // The map image the sketch feedback is drawn against.
    std::function<void(CKestrava3View&)> CaptureMapBackBuffer;
    std::function<void(CKestrava3View&)> FreeMapBackBuffer;
    // The geometry editor's geometry (none empties its sketch).
    std::function<void(CKestrava3View&, IGeometry*)> SetSketchGeometry;
    // The view's remembered sketch vertices, and the Arc tool's state.
    std::function<void(CKestrava3View&)> ResetSketchState;
    std::function<void(CKestrava3View&)> ResetArcTool;
    // The vertex object of the feature being modified (none empties it).
    std::function<void(CKestrava3View&, IGeometry*)> SetEditVertexFeature;
    // The editing panes: refilled when shown; hidden when the session ends.
    std::function<void(CKestrava3View&)> RefreshAttributeWindow;
    std::function<void(CKestrava3View&)> RefreshVertexWindow;
    std::function<void(CKestrava3View&)> HideEditPanes;
    // The vertex pane shown and filled, with a vertex of the sketch chosen in
    // it (part, vertex; -1 none); the attributes pane filled and shown.
    std::function<void(CKestrava3View&, int part, int vertex)> ShowVertexWindow;
    std::function<void(CKestrava3View&)> ShowAttributeWindow;
    // What the vertex pane highlights while it is shown: its current part
    // (-1 none) and its selected vertex rows; false while it is hidden.
    std::function<bool(CKestrava3View&, int& part, std::vector<int32_t>& vertices)> VertexPaneSelection;
    // The view's copy buffer of features, emptied at every start and end.
    std::function<void(CKestrava3View&)> EmptyFeatureCopyBuffer;
    // The view's own sketch starts anew for a new edit target while Create
    // New Feature is current: the target's kind code and system, whether
    // its points carry values and whether those are measures.
    std::function<void(CKestrava3View&, int kind, ISpatialReference* sr, bool hasValues, bool measured)> StartTargetSketch;
    // Repaints the cached map image with the selected sketch vertices.
    std::function<void(CKestrava3View&)> RestoreMapImageAndVertices;
};

EditSessionHooks& editSessionHooks();
