// The constraints of the current sketch tool, its stream mode, and Snap To:
// one click snapped to one kind of place of every snapping layer.
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "editing/LayerSnapSaving.h"
#include "editing/SketchCommands.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

int SketchCommands::ConstraintCode(int id)
{
    switch (id) {
    case ID_SKETCH_LENGTH: return 0;
    case ID_SKETCH_DIRECTION: return 1;
    case ID_SKETCH_DEFLECTION: return 2;
    case ID_SKETCH_LENGTH_DIRECTION: return 3;
    case ID_SKETCH_SEGMENT_DEFLECTION: return 4;
    case ID_SKETCH_PERPENDICULAR: return 5;
    case ID_SKETCH_PARALLEL: return 6;
    default: return -1;
    }
}

int SketchCommands::SnapToType(int id)
{
    switch (id) {
    case ID_SNAP_TO_VERTEX: return kSnapVertex;
    case ID_SNAP_TO_EDGE: return kSnapEdge;
    case ID_SNAP_TO_MIDPOINT: return kSnapMidpoint;
    case ID_SNAP_TO_ENDPOINT: return kSnapEnd;
    default: return 0;
    }
}

kv::com::ComPtr<ISketchConstraint> SketchCommands::sketchConstraint() const
{
    const auto& tool = view_.editState().currentEditTool();
    return tool ? tool.query<ISketchConstraint>() : kv::com::ComPtr<ISketchConstraint>();
}

void SketchCommands::OnConstraint(int id)
{
    const int code = ConstraintCode(id);
    // A tool that takes no constraints ignores the command.
    if (const auto constraint = sketchConstraint(); constraint && code >= 0) constraint->constrain(code);
}

void SketchCommands::OnStreamMode()
{
    if (const auto constraint = sketchConstraint()) constraint->setStreamMode(!constraint->streamMode());
}

void SketchCommands::OnSnapTo(int id)
{
    CMapFrameData* f = frame();
    if (!f || !f->IsEditing) return;
    const int type = SnapToType(id);
    const kv::com::ComPtr<ISnapEnvironment> snapping = f->LayerSnap;
    std::vector<kv::editing::SavedLayerSnap> saved;
    // Put back on every way out, a click that fails included.
    struct Restore {
        ISnapEnvironment* snapping;
        std::vector<kv::editing::SavedLayerSnap>& saved;
        ~Restore()
        {
            if (snapping) kv::editing::SaveOrRestoreLayerSnapping(*snapping, saved, false, 0);
        }
    } restore{snapping.get(), saved};
    if (snapping) kv::editing::SaveOrRestoreLayerSnapping(*snapping, saved, true, type);
    const QPoint at = view_.lastMousePoint();
    if (at.x() != -1 && at.y() != -1) clickAt(at);
}

void SketchCommands::OnUpdateConstraint(kv::framework::CmdUI& ui)
{
    const int parts = partCount();
    const int lastCount = vertexCount(parts - 1);
    // A deflection needs a segment before the next vertex; a point has none.
    if (ui.id() == ID_SKETCH_DEFLECTION)
        ui.Enable(editing() && (frameSketchKind() & 0xFF) != 1 && parts > 0 && lastCount >= 2);
    else
        ui.Enable(editing() && parts > 0 && lastCount >= 1);
}

void SketchCommands::OnUpdateStreamMode(kv::framework::CmdUI& ui)
{
    const bool sketchTool = editing() && mapViewSettings().currentToolId == ID_EDITOR_SKETCH_TOOL;
    const auto constraint = sketchTool ? sketchConstraint() : kv::com::ComPtr<ISketchConstraint>();
    if (!constraint) {
        ui.Enable(false);
        return;
    }
    ui.Enable((frameSketchKind() & 0xFF) != 1);
    // The tool's own flag: the check follows it, whoever changed it.
    ui.SetCheck(constraint->streamMode() ? 1 : 0);
}
