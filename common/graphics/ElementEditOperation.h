#pragma once
// The base of undo entries for graphic elements: no layer with a session of
// its own stands behind them, so there is nothing to start, save or stop.
#include "engine/data/IEditOperation.h"
#include "platform/com/ComObject.h"

class ElementEditOperation : public kv::com::ComObject<IEditOperation> {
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
