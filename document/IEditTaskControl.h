#pragma once
// Lets scripts and outside tools group their edits into one undo step of the
// active map frame, as the editing commands do (dispids 1 StartTask and 2
// EndTask; through dispatch they answer true when the step was opened or
// closed). The document hands it out; editing makes it.
#include "platform/com/Dispatch.h"

struct IEditTaskControl : IDispatch {
    static constexpr IID iid = kv::com::guid("{8C4F504E-961C-4429-B53A-C18AF1F728BB}");
    using Base = IDispatch;
    // S_OK when a step was opened on the active frame, S_FALSE when the frame
    // is not editing or has no undo record.
    virtual HRESULT StartTask() = 0;
    // S_OK when the step was closed, S_FALSE under the same conditions.
    virtual HRESULT EndTask() = 0;
};
