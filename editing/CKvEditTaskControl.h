#pragma once
// The automation object that lets scripts and outside tools group their
// edits into one undo step of the active map frame. It holds no state: each
// call looks at the main frame's map view as it is then.
#include "document/IEditTaskControl.h"
#include "platform/com/DispatchTable.h"

class CKvEditTaskControl : public kv::com::DispatchObject<CKvEditTaskControl, IEditTaskControl> {
public:
    HRESULT StartTask() override;
    HRESULT EndTask() override;
    static const kv::com::DispatchTable<CKvEditTaskControl>& dispatchTable();
};
