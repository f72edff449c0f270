// Edit > Undo and Redo (Ctrl+Z, Ctrl+Y) of the map view: they step the active
// map frame's undo record, which holds feature edits and graphic elements
// alike, so they work outside an edit session too; inside one the sketch
// and the panes are brought up to date. While the sketch of a session has
// changes of its own, those are stepped first, one at a time: the user takes
// back what was just drawn or deleted without losing a stored edit.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/MapEditState.h"
#include "editing/CEditSession.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CViewEditTools.h"
#include "editing/EditPanes.h"
#include "editing/EditingFrames.h"
#include "engine/editing/IGeometryEditTool.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

// The sketch's own steps while a session runs: Undo and Redo take those
// first, so that a change of the sketch is taken back alone and never a
// stored edit with it.
kv::com::ComPtr<ISketchSteps> sketchSteps(CKestrava3View* view, bool undo)
{
    CMapFrameData* frame = view ? ActiveFrame(view) : nullptr;
    if (!frame || !frame->IsEditing) return nullptr;
    auto steps = kv::com::query<ISketchSteps>(view->editState().geometryEditTool().get());
    if (!steps || (undo ? steps->undoCount() : steps->redoCount()) < 1) return nullptr;
    return steps;
}

void stepUndoRecord(CKestrava3View* view, bool undo)
{
    CMapFrameData* frame = ActiveFrame(view);
    if (const auto steps = sketchSteps(view, undo)) {
        if (undo)
            steps->undoStep();
        else
            steps->redoStep();
        CViewEditTools::of(view)->ResetFeedback();
        RefreshVertexPane(*view);
        view->RefreshActiveView(0);
        return;
    }
    if (!frame || !frame->UndoRedo) return;
    if (undo) frame->UndoRedo->Undo();
    else
        frame->UndoRedo->Redo();
    if (frame->IsEditing) {
        CViewEditTools::of(view)->ResetFeedback();
        if (CEditSession* session = CEditSession::of(view)) {
            // The attribute pane, then the rows of the open table windows
            // that the step touched (a whole table is not read again).
            session->RefreshAttributeViews(1 | 8);
            session->RefreshEditSketch();
        }
    }
    view->SetDocumentModified();
    view->RefreshActiveView(0);
}

void updateUndoRecord(CKestrava3View* view, bool undo, kv::framework::CmdUI& ui)
{
    CMapFrameData* frame = view ? ActiveFrame(view) : nullptr;
    CEditUndoRedo* record = frame ? frame->UndoRedo.get() : nullptr;
    // A step that reaches data whose session ended is never offered.
    if (record) record->DropStepsOfEndedSessions();
    ui.Enable(bool(sketchSteps(view, undo)) ||
              (record && (undo ? record->position() > 0 : record->stepCount() - record->position() > 0)));
}

void installUndoCommands(CMainFrame& frame)
{
    for (const bool undo : {true, false}) {
        const int id = undo ? kv::ids::ID_EDIT_UNDO : kv::ids::ID_EDIT_REDO;
        frame.onCommand(id, [&frame, undo] {
            if (CKestrava3View* view = frame.mapViewWnd()) stepUndoRecord(view, undo);
        });
        frame.onUpdate(id, [&frame, undo](kv::framework::CmdUI& ui) { updateUndoRecord(frame.mapViewWnd(), undo, ui); });
    }
}

const bool undoCommandsRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installUndoCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
