#pragma once
// The base of the undo entries of graphic elements: they are not layers with
// an edit session of their own, so there is nothing to start, save or stop,
// and only undo and redo do something.
#include "engine/data/IEditOperation.h"
#include "platform/com/ComObject.h"

class ElementOperationBase : public kv::com::ComObject<IEditOperation> {
public:
    HRESULT startEditing(bool& started) override
    {
        started = true;
        return S_OK;
    }
    HRESULT stopEditing() override { return S_OK; }
    HRESULT saveEdits() override { return S_OK; }
    void startOperation() override {}
    void stopOperation() override {}
    int32_t pendingEdits() override { return 0; }
};
