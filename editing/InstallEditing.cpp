// Installs the frames' editing for the document, the tables and automation
// when the program starts (the undo steps of the active map frame, the
// recording of edited layers, the edit target, the automation object that
// groups edits, the edit session's prompts before a save or close), and
// gives the main frame the Editor menu's session commands.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "common/layers/LayerFunctions.h"
#include "document/CMapFrameData.h"
#include "document/IFrameEditing.h"
#include "editing/CEditSession.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "editing/CEditTarget.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CKvEditTaskControl.h"
#include "editing/EditingFrames.h"

namespace kv::editing {
namespace {

CEditUndoRedo* activeRecord()
{
    CMapFrameData* frame = ActiveFrame(EditingMapView());
    return frame ? frame->UndoRedo.get() : nullptr;
}

CEditSession* session() { return CEditSession::of(EditingMapView()); }

// The frames' edit sessions and undo records, for the document, the tables
// and automation: always those of the main frame's map view.
class FrameEditing final : public IFrameEditing {
public:
    bool isLayerBeingEdited(IMap* map, IUnknown* layer) override
    {
        CMapFrameData* frame = FrameOfMap(EditingMapView(), map);
        return frame && frame->IsEditing && IsLayerBeingEdited(layer);
    }
    bool beginUndoGroup() override
    {
        CEditUndoRedo* record = activeRecord();
        if (record) record->OpenStep();
        return record != nullptr;
    }
    void endUndoGroup() override
    {
        if (CEditUndoRedo* record = activeRecord()) record->EndStep();
    }
    bool addOperation(IUnknown* edited) override
    {
        CEditUndoRedo* record = activeRecord();
        return record && record->AddOperation(edited) == 1;
    }
    void ensureUndoRecord(CMapFrameData& frame) override { FrameRecord(frame); }
    void frameLayerEdited(CMapFrameData& frame, IUnknown* edited) override
    {
        if (frame.UndoRedo) frame.UndoRedo->AddOperation(edited);
    }
    bool onEditSelectionChanged(bool refresh) override
    {
        CEditSession* e = session();
        return e && e->OnEditSelectionChanged(refresh);
    }
    bool deleteFeaturesWithUndo(IMap* map, IMapLayer* layer) override
    {
        CEditSession* e = session();
        return e && e->DeleteFeaturesWithUndo(map, layer);
    }
    void refreshAttributeViews(int bits) override
    {
        if (CEditSession* e = session()) e->RefreshAttributeViews(bits);
    }
    void setEditTarget(IUnknown* layer) override
    {
        if (CEditTarget* target = CEditTarget::of(EditingMapView())) target->SetEditTarget(layer);
    }
    kv::com::ComPtr<IEditTaskControl> createEditTaskControl() override
    {
        return kv::com::make<CKvEditTaskControl>().query<IEditTaskControl>();
    }
    // The document asks before it is saved, replaced or closed, and the map
    // contents before a layer leaves its map; without a session (no map view
    // yet) there is nothing to ask.
    bool stopEditing() override
    {
        CEditSession* e = session();
        return !e || e->StopEditing() == 1;
    }
    bool saveEditsPrompt(bool allowCancel) override
    {
        CEditSession* e = session();
        return !e || e->EndAllSessions(allowCancel);
    }
    bool saveLayerEditsPrompt(IMap* map, IMapLayer* layer, bool allowCancel, bool ask) override
    {
        CEditSession* e = session();
        return !e || e->SaveEditsPrompt(map, layer, allowCancel, ask);
    }
};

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
    static FrameEditing frameEditing;
    frameEditingSlot().install(frameEditing);
    QObject::connect(&framePanes(), &FramePanes::created, &installCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
