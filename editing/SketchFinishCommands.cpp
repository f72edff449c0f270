// Finishing the sketch (whole, one part, or squared off) and removing its
// last vertex, its last part or all of it, and when each is available.
#include <QString>

#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/EditUndoGroup.h"
#include "document/IDocumentFrame.h"
#include "document/IFrameEditing.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/CViewEditTools.h"
#include "editing/EditPanes.h"
#include "editing/SketchCommands.h"
#include "editing/SketchStep.h"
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

void SketchCommands::OnFinishSketch() { finishSketch(); }

bool SketchCommands::finishSketch()
{
    // The tool stops streaming and lets go of held constraints: its sketch ends here.
    if (const auto& tool = view_.editState().currentEditTool()) tool->doubleClick();
    // Select by Polyline or Polygon combines as the Selection Mode menu says now.
    if (CViewEditTools* tools = CViewEditTools::of(&view_)) tools->TellSelectionMethod();
    const auto sketch = editor() ? editor()->geometry() : kv::com::ComPtr<IGeometry>();
    const bool drawn = sketch && !sketch->isEmpty();
    bool changed = false;
    {
        // Whatever the task writes, over every layer it touches, is one undo step.
        EditUndoGroup step;
        if (const auto& environment = view_.editState().editEnvironment()) changed = environment->finishSketch();
    }
    const CEditSession* session = CEditSession::of(&view_);
    const bool modifying = session && session->currentEditTask() == kv::ids::ID_EDITOR_MODIFY_FEATURE;
    CViewEditTools& tools = *CViewEditTools::of(&view_);
    if (modifying) tools.RebindModifyTask();
    documentFrame().setStatusText(QString());
    // A changed feature shows only when the map is drawn again.
    if (modifying || changed)
        view_.RefreshActiveView(0);
    else
        redrawSketch();
    // A new or reshaped feature shows in the attributes pane and the open tables.
    if (changed) frameEditing().refreshAttributeViews(1 | 4);
    tools.ResetFeedback();
    if (changed) kv::editing::ShowAttributesOfCreatedFeatures(view_);
    if (drawn && !changed) {
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The sketch was not finished: %1\n\nThe sketch is kept as it is.").arg(whySketchRefused()),
            QString(), kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, &view_);
        return false;
    }
    return true;
}

QString SketchCommands::whySketchRefused() const
{
    using namespace kv::ids;
    const CEditSession* session = CEditSession::of(&view_);
    const auto task = view_.editState().editEnvironment() ? view_.editState().editEnvironment()->currentTask() : kv::com::ComPtr<IEditTask>();
    const int id = session ? session->currentEditTask() : 0;
    if (!task || id == 0) return QStringLiteral("no edit task is chosen to take it.");
    auto kindName = [](int kind) {
        switch (kind & 0xFF) {
        case 1: return QStringLiteral("point");
        case 2: return QStringLiteral("line");
        case 3: return QStringLiteral("polygon");
        default: return QStringLiteral("shapeless");
        }
    };
    switch (id) {
    case ID_EDITOR_CREATE_NEW_FEATURE: {
        const CMapFrameData* f = frame();
        if (!f || !f->EditTargetLayer) return QStringLiteral("there is no edit target layer to put the new feature in.");
        const auto layer = f->EditTargetLayer.query<IMapLayer>();
        const QString name = layer ? QString::fromStdString(layer->name()) : QString();
        return QStringLiteral("a %1 sketch makes no feature of '%2', a %3 layer, or the sketch has no length or area "
                              "that layer could keep.")
            .arg(kindName(editor() ? editor()->geometryKind() : 0), name, kindName(f->EditTargetKind));
    }
    case ID_EDITOR_MODIFY_FEATURE:
        return QStringLiteral("it could not be written back to the feature being modified (select one feature of a "
                              "layer being edited, and give the sketch a shape of that feature's kind).");
    case ID_EDITOR_RESHAPE_FEATURE:
        return QStringLiteral("Reshape Feature needs one selected line or polygon feature and a line sketch that "
                              "meets that feature's outline.");
    case ID_EDITOR_CUT_FEATURES: return QStringLiteral("the line cuts none of the selected features in two.");
    case ID_EDITOR_EXTEND_TRIM_FEATURES: return QStringLiteral("the line neither extends nor trims a selected line.");
    case ID_EDITOR_MIRROR_FEATURES: return QStringLiteral("no selected feature could be mirrored over the line.");
    case ID_EDITOR_AUTO_COMPLETE_POLYGON:
        return QStringLiteral("the line closes no new polygon with the polygons of the edit target layer.");
    default: return QStringLiteral("the current edit task could not use it.");
    }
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
    const auto& environment = view_.editState().editEnvironment();
    const auto task = environment ? environment->currentTask() : kv::com::ComPtr<IEditTask>();
    if (!task || !task.query<ISketchTask>()) {
        tellSketchKept(view_, QStringLiteral("The current edit task does not take a drawn sketch, so there is nothing "
                                             "to finish it into."));
        return;
    }
    // The corner and its removal after a refusal are one step of the sketch.
    SketchStep step(editor());
    editor()->insertVertex(part, -1, SketchVertex{corner->x, corner->y, 0.0, 0.0});
    // A refused sketch goes back to what the user drew, without the corner.
    if (!finishSketch() && partCount() - 1 == part && vertexCount(part) == count + 1) {
        editor()->removeVertex(part, count);
        redrawSketch();
    }
}

void SketchCommands::OnRemoveLastVertex()
{
    const int part = partCount() - 1;
    const int count = vertexCount(part);
    if (part < 0 || count < 1) return;
    SketchStep step(editor());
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
    // One Undo brings the whole sketch back.
    SketchStep step(editor());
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
