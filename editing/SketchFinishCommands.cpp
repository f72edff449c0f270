// Finishing the sketch (whole, one part, or squared off) and removing its
// last vertex, its last part or all of it, and when each is available.
#include <QString>

#include "document/CKestrava3View.h"
#include "document/DocumentServices.h"
#include "document/EditingServices.h"
#include "editing/CEditSession.h"
#include "editing/EditSessionHooks.h"
#include "editing/SketchCommands.h"
#include "editing/SquareCorner.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

// Why Finish Square Sketch left the sketch as it was.
void tellSketchKept(CKestrava3View& view, const QString& why)
{
    kv::framework::UiSeam::messageBox(why + QStringLiteral("\n\nThe sketch is kept as it is."), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, &view);
}

}  // namespace

void SketchCommands::OnFinishSketch()
{
    // The tool stops streaming and lets go of held constraints: its sketch ends here.
    if (const auto& tool = view_.m_pCurrentEditTool) tool->doubleClick();
    bool changed = false;
    {
        // Whatever the task writes, over every layer it touches, is one undo step.
        EditUndoGroup step;
        if (const auto& environment = view_.m_pEditEnvironment) changed = environment->finishSketch();
    }
    const CEditSession* session = CEditSession::of(&view_);
    const bool modifying = session && session->currentEditTask() == kv::ids::ID_EDITOR_MODIFY_FEATURE;
    const EditSessionHooks& hooks = editSessionHooks();
    if (modifying && hooks.RebindModifyTask) hooks.RebindModifyTask(view_);
    if (const auto& status = documentServices().setStatusText) status(QString());
    // A changed feature shows only when the map is drawn again.
    if (modifying || changed)
        view_.RefreshActiveView(0);
    else
        redrawSketch();
    // A new or reshaped feature shows in the attributes pane and the open tables.
    if (changed) editingServices().callRefreshAttributeViews(1 | 4);
    if (hooks.ResetSketchState) hooks.ResetSketchState(view_);
}

void SketchCommands::OnFinishPart()
{
    if (editor()) editor()->finishPart();
}

void SketchCommands::OnFinishSquareSketch()
{
    const int part = partCount() - 1;
    const int count = vertexCount(part);
    if (count < 3) return;
    auto at = [this, part](int i) {
        const SketchVertex v = editor()->vertex(part, i);
        return WKSPoint{v.x, v.y};
    };
    const std::optional<WKSPoint> corner = kv::editing::ComputeSquareCorner(at(0), at(1), at(count - 1), at(count - 2));
    if (!corner) {
        tellSketchKept(view_, QStringLiteral("The sketch cannot be squared: its first and last segments are parallel, "
                                             "so no corner meets both at right angles."));
        return;
    }
    if (mapViewSettings().currentToolId != kv::ids::ID_EDITOR_SKETCH_TOOL) {
        tellSketchKept(view_, QStringLiteral("A sketch is squared only while the Sketch tool is current."));
        return;
    }
    const auto& environment = view_.m_pEditEnvironment;
    const auto task = environment ? environment->currentTask() : kv::com::ComPtr<IEditTask>();
    if (!task || !task.query<ISketchTask>()) {
        tellSketchKept(view_, QStringLiteral("The current edit task does not take a drawn sketch, so there is nothing "
                                             "to finish it into."));
        return;
    }
    editor()->insertVertex(part, -1, SketchVertex{corner->x, corner->y, 0.0, 0.0});
    OnFinishSketch();
}

void SketchCommands::OnRemoveLastVertex()
{
    const int part = partCount() - 1;
    const int count = vertexCount(part);
    if (part < 0 || count < 1) return;
    removeVertex(part, count - 1);
    // Removing on from there takes the earlier part's vertices, while the
    // next vertex drawn starts the removed part again.
    if (count == 1 && partCount() > 0) editor()->finishPart();
    redrawSketch();
}

void SketchCommands::OnRemovePart()
{
    const int parts = partCount();
    if (parts < 1) return;
    editor()->removePart(parts - 1);
    redrawSketch();
}

void SketchCommands::OnRemoveSketch()
{
    for (int part = partCount() - 1; part >= 0; --part) editor()->removePart(part);
    redrawSketch();
}

void SketchCommands::OnUpdateRemoveVertexOrSketch(kv::framework::CmdUI& ui)
{
    ui.Enable(editing() && partCount() > 0 && vertexCount(0) > 0);
}

void SketchCommands::OnUpdateRemovePart(kv::framework::CmdUI& ui)
{
    const bool pointKind = editor() && (editor()->geometryKind() & 0xFF) == 1;
    ui.Enable(editing() && !pointKind && partCount() > 0 && vertexCount(0) > 0);
}

void SketchCommands::OnUpdateFinishSketchOrPart(kv::framework::CmdUI& ui)
{
    const bool pointKind = editor() && (editor()->geometryKind() & 0xFF) == 1;
    ui.Enable(editing() && !pointKind && vertexCount(partCount() - 1) > 1);
}

void SketchCommands::OnUpdateFinishSquareSketch(kv::framework::CmdUI& ui)
{
    const CEditSession* session = CEditSession::of(&view_);
    if (!editing() || !session || !editor()) {
        ui.Enable(false);
        return;
    }
    // The kind of what is being drawn: the target's for a new feature, the
    // modified feature's own while one is modified.
    int kind = 0;
    if (session->currentEditTask() == kv::ids::ID_EDITOR_CREATE_NEW_FEATURE)
        kind = frameSketchKind();
    else if (session->modifiedFeature())
        kind = session->modifiedKind();
    ui.Enable((kind & 0xFF) == 3 && vertexCount(partCount() - 1) >= 3 && editor()->sketchState());
}
