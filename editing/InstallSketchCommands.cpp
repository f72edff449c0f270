// Gives the main frame the sketch commands of the map view (the sketch,
// vertex and Editor menus and their keys) and the edit session the reset
// of the view's sketch feedback.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "editing/SketchCommands.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

using namespace kv::ids;
using Run = void (SketchCommands::*)();
using Update = void (SketchCommands::*)(kv::framework::CmdUI&);

void installSketchCommands(CMainFrame& frame)
{
    // Wraps a handler for the frame. The view is asked for when the command runs, not when it is
    // installed, so the command acts on the view the frame has at that moment and does nothing
    // without one. SketchCommands is a temporary built on that view for a single call, so nothing
    // kept in its own members can last from one command to the next.
    auto on = [&frame](Run run) {
        return [&frame, run] {
            if (CKestrava3View* view = frame.mapViewWnd()) (SketchCommands(*view).*run)();
        };
    };
    // The same wrapping for the update side, except that a missing view disables the item.
    // Otherwise the user could pick a command that would silently do nothing.
    auto update = [&frame](Update handler) {
        return [&frame, handler](kv::framework::CmdUI& ui) {
            if (CKestrava3View* view = frame.mapViewWnd())
                (SketchCommands(*view).*handler)(ui);
            else
                ui.Enable(false);
        };
    };
    struct Entry {
        int id;
        Run run;
        Update update;
    };
    // Some ids come in pairs with the same two handlers, such as ID_SKETCH_FLIP and
    // ID_EDITOR_FLIP_VERTEX_SKETCH, so a change to one handler reaches both. Update handlers are
    // shared more widely: finishing the sketch and finishing a part are offered under one rule, as
    // are removing the last vertex and removing the whole sketch.
    const Entry entries[] = {
        {ID_SKETCH_MOVE_TO, &SketchCommands::OnMoveVertexTo, &SketchCommands::OnUpdateVertexUnderMouse},
        {ID_EDITOR_MOVE_VERTEX_TO, &SketchCommands::OnMoveVertexTo, &SketchCommands::OnUpdateVertexUnderMouse},
        {ID_EDITOR_DELETE_VERTEX, &SketchCommands::OnDeleteVertex, &SketchCommands::OnUpdateVertexUnderMouse},
        {ID_SKETCH_OFFSET, &SketchCommands::OnOffsetVertex, &SketchCommands::OnUpdateOffsetVertex},
        {ID_EDITOR_OFFSET_VERTEX, &SketchCommands::OnOffsetVertex, &SketchCommands::OnUpdateOffsetVertex},
        {ID_EDITOR_INSERT_VERTEX, &SketchCommands::OnInsertVertex, &SketchCommands::OnUpdateInsertVertex},
        {ID_SKETCH_FLIP, &SketchCommands::OnFlipSketch, &SketchCommands::OnUpdateFlipSketch},
        {ID_EDITOR_FLIP_VERTEX_SKETCH, &SketchCommands::OnFlipSketch, &SketchCommands::OnUpdateFlipSketch},
        {ID_SKETCH_FINISH, &SketchCommands::OnFinishSketch, &SketchCommands::OnUpdateFinishSketchOrPart},
        {ID_SKETCH_FINISH_PART, &SketchCommands::OnFinishPart, &SketchCommands::OnUpdateFinishSketchOrPart},
        {ID_SKETCH_FINISH_SQUARE_SKETCH, &SketchCommands::OnFinishSquareSketch, &SketchCommands::OnUpdateFinishSquareSketch},
        {ID_SKETCH_REMOVE_LAST_VERTEX, &SketchCommands::OnRemoveLastVertex, &SketchCommands::OnUpdateRemoveVertexOrSketch},
        {ID_SKETCH_REMOVE_PART, &SketchCommands::OnRemovePart, &SketchCommands::OnUpdateRemovePart},
        {ID_SKETCH_REMOVE, &SketchCommands::OnRemoveSketch, &SketchCommands::OnUpdateRemoveVertexOrSketch},
        {ID_SKETCH_STREAM_MODE, &SketchCommands::OnStreamMode, &SketchCommands::OnUpdateStreamMode},
    };
    for (const Entry& e : entries) {
        // The wrappers hold copies of the member pointers, so the local table may go once this
        // function returns.
        frame.onCommand(e.id, on(e.run));
        frame.onUpdate(e.id, update(e.update));
    }
    for (int id : {ID_SKETCH_LENGTH, ID_SKETCH_DIRECTION, ID_SKETCH_DEFLECTION, ID_SKETCH_LENGTH_DIRECTION,
                   ID_SKETCH_SEGMENT_DEFLECTION, ID_SKETCH_PERPENDICULAR, ID_SKETCH_PARALLEL}) {
        // One handler serves the seven constraints and tells them apart by the id, which is
        // captured by value because the loop variable is gone when the command runs.
        frame.onCommand(id, [&frame, id] {
            if (CKestrava3View* view = frame.mapViewWnd()) SketchCommands(*view).OnConstraint(id);
        });
        frame.onUpdate(id, update(&SketchCommands::OnUpdateConstraint));
    }
    // Snap To has no update: always offered, it does nothing outside an edit session.
    frame.onCommandRange(ID_SNAP_TO_VERTEX, ID_SNAP_TO_ENDPOINT, [&frame](int id) {
        if (CKestrava3View* view = frame.mapViewWnd()) SketchCommands(*view).OnSnapTo(id);
    });
}

// Runs as a static initialiser, so the connection is in place for frames created after it; the
// constant itself serves only to trigger the call.
const bool sketchCommandsRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installSketchCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
