// Hands the document and the tables editing's services when the program
// starts: the undo steps of the active map frame, the recording of edited
// layers, the automation object that groups edits, the edit session's
// prompts; and gives the main frame the Editor menu's session commands.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "common/layers/LayerFunctions.h"
#include "document/CMapFrameData.h"
#include "document/DocumentServices.h"
#include "document/EditingServices.h"
#include "editing/CEditSession.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CKvEditTaskControl.h"
#include "editing/EditPanes.h"
#include "editing/EditingFrames.h"

namespace kv::editing {
namespace {

CEditUndoRedo* activeRecord()
{
    CMapFrameData* frame = ActiveFrame(EditingMapView());
    return frame ? frame->UndoRedo.get() : nullptr;
}

void installUndoServices(EditingServices& s)
{
    s.BeginUndoGroup = [] {
        CEditUndoRedo* record = activeRecord();
        if (record) record->OpenStep();
        return record != nullptr;
    };
    s.EndUndoGroup = [] {
        if (CEditUndoRedo* record = activeRecord()) record->EndStep();
    };
    s.AddOperation = [](IUnknown* edited) {
        CEditUndoRedo* record = activeRecord();
        return record && record->AddOperation(edited) == 1;
    };
    s.EnsureUndoRecord = [](CMapFrameData& frame) { FrameRecord(frame); };
    s.FrameLayerEdited = [](CMapFrameData& frame, IUnknown* edited) {
        if (frame.UndoRedo) frame.UndoRedo->AddOperation(edited);
    };
    s.CreateEditTaskControl = [] {
        return kv::com::make<CKvEditTaskControl>().query<IEditTaskControl>();
    };
    s.IsMapBeingEdited = [](IMap* map) {
        CMapFrameData* frame = FrameOfMap(EditingMapView(), map);
        return frame && frame->IsEditing;
    };
    s.IsLayerBeingEdited = [](IMap* map, IUnknown* layer) {
        CMapFrameData* frame = FrameOfMap(EditingMapView(), map);
        return frame && frame->IsEditing && IsLayerBeingEdited(layer);
    };
}

CEditSession* session() { return CEditSession::of(EditingMapView()); }

void installSessionServices(EditingServices& s)
{
    s.OnEditSelectionChanged = [](bool refresh) {
        CEditSession* e = session();
        return e && e->OnEditSelectionChanged(refresh);
    };
    s.LoadSelectedFeatureForModify = [](bool skipRebind) {
        CEditSession* e = session();
        return e && e->LoadSelectedFeatureForModify(skipRebind);
    };
    s.DeleteFeaturesWithUndo = [](IMap* map, IMapLayer* layer) {
        CEditSession* e = session();
        return e && e->DeleteFeaturesWithUndo(map, layer);
    };
    s.RefreshAttributeViews = [](int bits) {
        if (CEditSession* e = session()) e->RefreshAttributeViews(bits);
    };
    s.RefreshEditSketch = [] {
        if (CEditSession* e = session()) e->RefreshEditSketch();
    };
    s.MapViewRefreshed = [](CKestrava3View& view, int flags) {
        if (flags & 1) RefreshVertexPane(view);
    };
    s.CurrentEditTask = [] {
        CEditSession* e = session();
        return e ? e->currentEditTask() : 0;
    };
}

// The document asks before it is saved, replaced or closed, and the map
// contents before a layer leaves its map.
void installDocumentPrompts(DocumentServices& s)
{
    s.stopEditing = [](bool) {
        CEditSession* e = session();
        return !e || e->StopEditing() == 1;
    };
    s.saveEditsPrompt = [](bool allowCancel) {
        CEditSession* e = session();
        return !e || e->EndAllSessions(allowCancel);
    };
    s.saveLayerEditsPrompt = [](IMap* map, IMapLayer* layer, int allowCancel, int ask, int) {
        CEditSession* e = session();
        return !e || e->SaveEditsPrompt(map, layer, allowCancel != 0, ask != 0);
    };
}

void installCommands(CMainFrame& frame)
{
    auto on = [&frame](void (CEditSession::*run)()) {
        return [&frame, run] {
            if (CEditSession* e = CEditSession::of(frame.mapViewWnd())) (e->*run)();
        };
    };
    auto update = [&frame](void (CEditSession::*handler)(kv::framework::CmdUI&)) {
        return [&frame, handler](kv::framework::CmdUI& ui) {
            CEditSession* e = CEditSession::of(frame.mapViewWnd());
            if (e)
                (e->*handler)(ui);
            else
                ui.Enable(false);
        };
    };
    frame.onCommand(kv::ids::ID_EDITOR_START_EDITING, on(&CEditSession::OnStartEditing));
    frame.onCommand(kv::ids::ID_EDITOR_STOP_EDITING, on(&CEditSession::OnStopEditing));
    frame.onCommand(kv::ids::ID_EDITOR_SAVE_EDITS, on(&CEditSession::OnSaveEdits));
    frame.onUpdate(kv::ids::ID_EDITOR_START_EDITING, update(&CEditSession::OnUpdateStartEditing));
    frame.onUpdate(kv::ids::ID_EDITOR_STOP_EDITING, update(&CEditSession::OnUpdateStopSaveEditing));
    frame.onUpdate(kv::ids::ID_EDITOR_SAVE_EDITS, update(&CEditSession::OnUpdateStopSaveEditing));
}

const bool registered = [] {
    installUndoServices(editingServices());
    installSessionServices(editingServices());
    installDocumentPrompts(documentServices());
    framePanes().created.push_back(&installCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
