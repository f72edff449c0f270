/*
 * Brackets the edits of a script into one undo step by opening and closing a step in the record of
 * the active map frame. StartTask must come before the edits and EndTask after them.
 */
#include "editing/CKvEditTaskControl.h"

#include "document/CMapFrameData.h"
#include "editing/CEditUndoRedo.h"
#include "editing/EditingFrames.h"

namespace {
// The active frame's record while that frame is editing, else none.
CEditUndoRedo* editingRecord()
{
    // Looked up anew at each call, so EndTask acts on the frame that is active then.
    CMapFrameData* frame = kv::editing::ActiveFrame(kv::editing::EditingMapView());
    return frame && frame->IsEditing ? frame->UndoRedo.get() : nullptr;
}
}  // namespace

HRESULT CKvEditTaskControl::StartTask()
{
    CEditUndoRedo* record = editingRecord();
    if (!record) return S_FALSE;
    record->OpenStep();
    return S_OK;
}

HRESULT CKvEditTaskControl::EndTask()
{
    CEditUndoRedo* record = editingRecord();
    if (!record) return S_FALSE;
    record->EndStep();
    return S_OK;
}

const kv::com::DispatchTable<CKvEditTaskControl>& CKvEditTaskControl::dispatchTable()
{
    // Scripts get a Boolean: S_FALSE, returned when no frame is editing, arrives as false.
    static const kv::com::DispatchTable<CKvEditTaskControl> table{
        {"StartTask", 1, DISPATCH_METHOD, {}, [](CKvEditTaskControl& c, kv::com::DispatchArgs&) { return kv::com::Variant(c.StartTask() == S_OK); }},
        {"EndTask", 2, DISPATCH_METHOD, {}, [](CKvEditTaskControl& c, kv::com::DispatchArgs&) { return kv::com::Variant(c.EndTask() == S_OK); }}};
    return table;
}
