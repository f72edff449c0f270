// Hands the document and the tables editing's services when the program
// starts: the undo steps of the active map frame, the recording of edited
// layers, and the automation object that groups edits.
#include "common/layers/LayerFunctions.h"
#include "document/CMapFrameData.h"
#include "document/EditingServices.h"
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

const bool registered = [] {
    installUndoServices(editingServices());
    return true;
}();

}  // namespace
}  // namespace kv::editing
