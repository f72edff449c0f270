// Edit > Undo and Redo (Ctrl+Z, Ctrl+Y) of the map view: they step the active
// map frame's undo record, which holds feature edits and graphic elements
// alike, so they work outside an edit session too; inside one the sketch
// and the panes are brought up to date.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

void stepUndoRecord(CKestrava3View* view, bool undo)
{
    CMapFrameData* frame = ActiveFrame(view);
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
    ui.Enable(record && (undo ? record->position() > 0 : record->stepCount() - record->position() > 0));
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
